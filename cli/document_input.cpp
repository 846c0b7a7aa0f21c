/*
 * Reads a named file under the same size limit as standard input.
 */
#include "cli/document_input.h"

#include "converter/open_document.h"
#include "platform/host/file_reading.h"

std::vector<uint8_t> readDocumentFile(const std::string& path) {
  return readFileLimited(path, documentInputLimit(), documentInputWhat());
}
