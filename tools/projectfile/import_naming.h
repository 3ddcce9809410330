#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// How the files and folders of a tree become items: their order and names, their hot keys,
// their WBS codes and the names of the files written for them.
namespace qz::projectfile {

// What an item's name and label hold at most: their fields' 41 bytes less the NUL that ends
// the text, so that every reader of the records finds it ended.
inline constexpr size_t kMaxItemNameChars = 40;

// The deepest an item may lie: its WBS code has a character a level, and the index adds one
// to the code of an item with a screen of its own, within the 100 an index key holds.
inline constexpr size_t kMaxImportDepth = 99;

// An entry's name as an item shows it, and what orders it among the entries of its folder.
struct EntryName {
  bool numbered = false;  // the name began with a number and a blank or '_'
  std::string number;     // its digits without leading zeros ("0" for zero)
  std::string name;       // code page 437 bytes: what the button shows
  // What was lost on the way, each a sentence about the entry's name: a character that code
  // page 437 lacks ("its name's character U+1F426 is not in code page 437 and is left out"), a
  // name cut to its field.
  std::vector<std::string> notes;
};

// The name of a file (its extension dropped) or a folder: a leading number followed by a
// blank or '_' orders the entry and is dropped ("01 Birds" is "Birds", ordered as 1), '_'
// becomes a blank, blanks at either end go, the UTF-8 text is mapped to code page 437 (letters
// with combining accents as the accented letter; a character the code page lacks, or one that
// would end the text's line, is left out with a note) and cut to kMaxItemNameChars with a note.
// A name that nothing is left of is "Untitled". Names that are not UTF-8 lose their bytes
// that are not, with a note.
EntryName entry_name(std::string_view file_name, bool is_folder);

// The order of the entries of a folder: numbered entries first, by their numbers' values,
// then by name regardless of letter case, then by the file names' bytes, so that no two
// entries are ever equal.
bool comes_before(const EntryName& a, std::string_view a_file_name, const EntryName& b,
                  std::string_view b_file_name);

// True for a code page 437 byte that is a letter (A to Z, a to z, the accented Latin letters,
// the Greek ones), which a hot key may be.
bool is_hot_key_letter(char byte);

// The hot keys of the items of one group, in their order: for each the first letter of its
// name whose small letter no earlier item of the group has taken; 0 when all are taken.
std::vector<char> group_hot_keys(const std::vector<std::string>& names);

// The most items one group can hold: one for each character a WBS code may end in there.
size_t max_group_items();

// The characters the WBS codes of a group of `count` items end in, one an item, in the order
// the index sorts them (by byte value), so that the items are shown in their order: the
// digits 1 to 9, the capitals and the small letters while they are enough (61 items), and for
// larger groups the printable ASCII characters from '1' to '~' but '\' and then the bytes 0x80
// to 0xFE of the code page. Never '0' or '/', which the index appends to mark an item's own
// screen, nor a byte that ends a line. Empty when `count` is larger than max_group_items().
std::string group_code_characters(size_t count);

// A file name's stem made from an item's name: capitals, digits and '_' (accented letters as
// their plain ones, anything else as '_', never two in a row or at either end), at most 40
// characters; "ITEM" when nothing is left.
std::string file_stem(std::string_view cp437_name);

// Hands out file names in folders, each once: FOLDER/STEM.EXT, or FOLDER/STEM_2.EXT and so on
// when that is taken; the stem is shortened as far as needed for the whole name to keep
// within `max_chars`.
class FileNames {
 public:
  explicit FileNames(size_t max_chars) : max_chars_(max_chars) {}
  std::string take(const std::string& folder, const std::string& stem, const std::string& ext);

 private:
  size_t max_chars_;
  std::map<std::string, bool> taken_;
};

// A document's text mapped from UTF-8 to code page 437: characters
// the code page lacks become '?' and are counted in `replaced`. Bytes that are not UTF-8
// make the text one that is taken as code page 437 already: `utf8` is then false and the
// bytes stay as they are.
struct MappedText {
  std::string bytes;
  bool utf8 = true;
  size_t replaced = 0;
};
MappedText text_to_cp437(std::string_view text);

}  // namespace qz::projectfile
