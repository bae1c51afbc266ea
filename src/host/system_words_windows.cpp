#include "host/system_words.h"

namespace vestibar {

// The Windows download has README.txt and the manual pages as text files, no man.
const SystemWords& systemWords() {
  static constexpr SystemWords kWords{
      "console",
      "See README.txt; vestibar-view VESTIBAR.DOC | more shows the document as text.",
      "text",
  };
  return kWords;
}

}  // namespace vestibar
