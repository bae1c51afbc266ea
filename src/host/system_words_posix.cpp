/*
 * Supplies the POSIX wording: a terminal, the man page and a UTF-8 document view.
 */
#include "host/system_words.h"

namespace vestibar {

const SystemWords& systemWords() {
  static constexpr SystemWords kWords{
      "terminal",
      "See man vestibar; vestibar-view VESTIBAR.DOC shows the document as UTF-8 text.",
      "UTF-8 text",
  };
  return kWords;
}

}  // namespace vestibar
