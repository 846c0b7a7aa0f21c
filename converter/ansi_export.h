// A stored document written as an ANSI file for the DOS world's own editors and viewers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converter/diagnostic.h"
#include "converter/stored_document.h"

struct AnsiExport {
  std::vector<uint8_t> bytes;  // the ANSI text, then the end-of-file byte and a SAUCE record
  // What the file cannot hold as the document has it: cells past a line's 80th, bookmarks,
  // glyphs of bytes the driver acts on. Lines are the document's.
  std::vector<Diagnostic> notes;
};

// The document's lines as the viewer draws them from their first byte, read down from the
// top: SGR colours, CR LF line ends, and a SAUCE record with the title, 80 columns, the
// number of lines, the date `date` ("CCYYMMDD") and the iCE-colour flag when the viewer shows
// bit 7 as a bright background. A record the executable carries gives its title, author,
// group, date, comments, font and other flags instead.
AnsiExport exportAnsi(const StoredDocument& stored, const std::string& date);
