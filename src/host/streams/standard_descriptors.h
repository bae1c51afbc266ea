#pragma once

namespace vestibar {

// Opens standard input, output and error on the null device where the program was started with
// them closed, before it opens any file: otherwise the first file it opens would take the place
// of one, and the screen's messages would be written into that file.
void openClosedStandardDescriptors();

}  // namespace vestibar
