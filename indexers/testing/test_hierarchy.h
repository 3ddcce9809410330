#pragma once

// Test support for the index builders: hierarchy files made from a few fields per record, and
// reference indexes computed the plain way (all entries at once, sorted with std::sort), for
// comparing with what the builders write through their passes.

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "common/hierarchy_record.h"
#include "common/index_entry.h"

namespace qz::testing {

struct TestRecord {
  std::string wbs;
  int32_t viewable_number = -1;
  int16_t rect_x1 = 0, rect_y1 = 0, rect_x2 = 0, rect_y2 = 0;
};

// The record's 340 bytes, with a name and an icon so that the fields the builders do not read
// are not all zero.
inline std::string hierarchy_record_bytes(const TestRecord& t) {
  HierarchyRecord r;
  r.wbs = t.wbs;
  r.viewable_number = t.viewable_number;
  r.item_name = "Item " + t.wbs;
  r.icon_file = "ICON";
  r.hot_key = 'I';
  r.rect_x1 = t.rect_x1;
  r.rect_y1 = t.rect_y1;
  r.rect_x2 = t.rect_x2;
  r.rect_y2 = t.rect_y2;
  uint8_t bytes[hierarchy_layout::kSize];
  encode_hierarchy_record(r, bytes);
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

inline std::string hierarchy_bytes(const std::vector<TestRecord>& records) {
  std::string out;
  for (const TestRecord& r : records) out += hierarchy_record_bytes(r);
  return out;
}

// n records with distinct WBS codes of one to three levels, in a scrambled file order, with a
// mix of viewable numbers (-1, 0, positive) and rectangles; every seventh record is deleted.
inline std::vector<TestRecord> mixed_records(size_t n) {
  static const std::string digits = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<TestRecord> out;
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i * 7919) % n;  // 7919 is prime: a permutation for the sizes used
    std::string code;
    size_t v = j;
    do {
      code.insert(code.begin(), digits[v % 20]);
      v /= 20;
    } while (v > 0);
    TestRecord r;
    r.wbs = (j % 7 == 3) ? "0" + code : code;
    r.viewable_number = static_cast<int32_t>(j % 3) - 1;
    if (j % 5 == 0) r.rect_x2 = static_cast<int16_t>(j % 11);
    out.push_back(r);
  }
  return out;
}

inline bool reference_deleted(const TestRecord& r) { return !r.wbs.empty() && r.wbs[0] == '0'; }

// The binary index as one sort of all entries gives it.
inline std::string reference_binary_index(const std::vector<TestRecord>& records) {
  std::vector<IndexEntry> entries;
  for (size_t n = 0; n < records.size(); ++n) {
    const TestRecord& r = records[n];
    if (reference_deleted(r)) continue;
    const bool positive = r.rect_x1 > 0 || r.rect_y1 > 0 || r.rect_x2 > 0 || r.rect_y2 > 0;
    entries.push_back({static_cast<int8_t>(r.wbs.size()), static_cast<uint32_t>(n),
                       static_cast<uint8_t>(positive ? 0 : 1), r.wbs});
    if (r.viewable_number >= 0) {
      const bool none = r.viewable_number == 0;
      entries.push_back({static_cast<int8_t>(r.wbs.size() + 1), static_cast<uint32_t>(n),
                         static_cast<uint8_t>(none ? 1 : 0), r.wbs + (none ? "/" : "0")});
    }
  }
  // std::string compares its characters as unsigned bytes.
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    const std::string pa = a.key.substr(0, a.key.empty() ? 0 : a.key.size() - 1);
    const std::string pb = b.key.substr(0, b.key.empty() ? 0 : b.key.size() - 1);
    return std::tie(a.level, pa, a.entry_flag, a.key, a.record_number) <
           std::tie(b.level, pb, b.entry_flag, b.key, b.record_number);
  });
  std::string out;
  for (const IndexEntry& e : entries) {
    uint8_t bytes[index_layout::kSize];
    encode_index_entry(e, bytes);
    out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
  }
  return out;
}

// The text index as one sort of all records by WBS code, then record number, gives it.
inline std::string reference_text_index(const std::vector<TestRecord>& records) {
  std::vector<std::pair<std::string, uint32_t>> entries;
  for (size_t n = 0; n < records.size(); ++n) {
    if (!reference_deleted(records[n])) entries.emplace_back(records[n].wbs, n);
  }
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const auto& [key, number] : entries) {
    const auto code = encode_entry_code(static_cast<int>(key.size()), 0, number);
    out += std::string(code.begin(), code.end()) + key + "\r\n";
  }
  return out;
}

}  // namespace qz::testing
