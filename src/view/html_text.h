#pragma once

#include <string>
#include <string_view>

namespace vestibar {

// The text of vestibar-view's page: escaping, well-formed UTF-8, and the small helper that writes
// an element.

// Appends UTF-8 text escaped for HTML text and attribute values: the characters & < > " ' as
// references, and so the control characters other than tab and line feed, which a page must not
// hold as they are. Every other character stays as it is.
void appendHtmlEscaped(std::string& out, std::string_view utf8Text);

// The text with each byte that is not part of a well-formed UTF-8 character (a file name given on
// the command line may hold such bytes) replaced by U+FFFD.
std::string wellFormedUtf8(std::string_view text);

// Appends text of code page 437, as a document holds it, as escaped HTML text.
void appendCp437Html(std::string& out, std::string_view cp437Text);

// Appends text meant as UTF-8 that may hold other bytes (a name given on the command line), made
// well-formed and escaped.
void appendUtf8Html(std::string& out, std::string_view text);

// The element `name` around `html`, which is HTML already, with the class where one is given:
// tag("td", "12", "n") is <td class="n">12</td>.
std::string tag(std::string_view name, std::string_view html, std::string_view className = {});

}  // namespace vestibar
