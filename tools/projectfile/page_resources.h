#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/projectfile/data_file.h"
#include "tools/projectfile/picture_cache.h"
#include "tools/projectfile/project_description.h"

// The pictures and document texts that a generated HTML page shows, as data lines added
// after the page's own lines (which follow its "<plaintext hidden>" tag, so they are read as
// plain text and never as markup):
//   screenwidth=640            the screen the picture sizes are pixels of
//   screenheight=480
//   picture=ANCHOR.PCC         a picture, named as the page's items name it
//   picturesize=48x32          its width and height in pixels
//   png=iVBORw0KGgo...         the picture as a PNG file, in base64
//   document=HISTORY.TXT       a document, named as the page's items name it
//   text=SGFyYm91...           its text (code page 437 bytes, LF line ends), in base64
//   utf8=Q2Fmw6kg...           instead of text=, the text of a UTF-8 document (its bytes)
// The pictures of the start screen's icons come first, then the others in the order of the
// hierarchy. A picture or document that cannot be read or decoded gets no lines: the page
// keeps its labelled box for it. The pictures are decoded and encoded on several threads at once;
// the lines are the same, in the same order, as when they are done one after the other, and the
// same whether their PNG files come from the cache of encoded pictures or not.
namespace qz::projectfile {

// Reads one file named by the records, as read_data_file does. The files of pictures are read
// on the threads that encode them: it is called from several threads at once.
using DataFileReading =
    std::function<DataFileResult(const std::string& name, size_t limit, std::vector<uint8_t>&)>;

inline constexpr size_t kMaxPictureFileBytes = 32u << 20;

struct PageResources {
  // The data lines, each ended by CR LF as the generator ends the page's lines, in the pieces
  // they were made in, one after the other: a picture's lines are a piece of their own, so
  // that they are not copied again on their way into the page.
  std::vector<std::string> lines;
  size_t pictures = 0;
  size_t documents = 0;
  // One note per picture or document that is there but left out, e.g.
  // `picture "ANCHOR.PCC": not a file`, `document "DATA.BIN": not text (it holds NUL bytes)`.
  // A file that is not found gets no note: the checks of the description warn of it.
  std::vector<std::string> notes;
  // The warnings of the picture cache (a damaged entry, a folder that cannot be written):
  // they cost time only, never a picture.
  std::vector<std::string> cache_notes;

  // The data lines as one text.
  std::string text() const;
};

// How the pictures are encoded.
struct PictureEncoding {
  PictureCache* cache = nullptr;  // none: every picture is encoded anew, and not kept
  unsigned threads = 0;           // pictures encoded at once; 0: one for each processor
};

// `folder` is where the names are looked up from ("" for the current folder). Once the
// pictures are done, the cache is trimmed to its bound.
PageResources page_resources(const ProjectDescription& project, const std::string& folder,
                             const DataFileReading& read, const PictureEncoding& encoding = {});

// RFC 4648 base64 with padding.
std::string base64(const uint8_t* bytes, size_t size);
// The same, added to `out`.
void append_base64(std::string& out, const uint8_t* bytes, size_t size);

}  // namespace qz::projectfile
