# Turns a text file of the source, such as the page's stylesheet or script, into a C++ header that
# holds the text as one string constant, so that the file is edited as what it is and built into
# the program:
#   cmake -DINPUT=src/view/page.css -DOUTPUT=embedded/page_css.h -P cmake/embed_text.cmake
# writes embedded/page_css.h with `inline constexpr std::string_view kPageCss`, named after the
# file. A comment that opens the file (/* ... */, or lines that begin with //) and ends at an
# empty line is for whoever edits the file and stays out; the rest is embedded as it stands.
cmake_minimum_required(VERSION 3.20)
foreach(variable IN ITEMS INPUT OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "embed_text.cmake: give -D${variable}=...")
  endif()
endforeach()
file(READ "${INPUT}" text)
get_filename_component(file_name "${INPUT}" NAME)

# kPageCss for page.css.
string(REGEX MATCHALL "[A-Za-z0-9]+" words "${file_name}")
set(name k)
foreach(word IN LISTS words)
  string(SUBSTRING "${word}" 0 1 first)
  string(SUBSTRING "${word}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(APPEND name "${first}${rest}")
endforeach()

# The opening comment, up to the first empty line.
string(FIND "${text}" "\n\n" blank)
if(blank GREATER 0)
  string(SUBSTRING "${text}" 0 ${blank} head)
  string(LENGTH "${head}" head_length)
  string(FIND "${head}" "*/" block_end)
  math(EXPR last_two "${head_length} - 2")
  string(REGEX REPLACE "(^|\n)//[^\n]*" "" not_line_comments "${head}")
  if((head MATCHES "^/\\*" AND block_end EQUAL last_two) OR
     (head MATCHES "^//" AND not_line_comments STREQUAL ""))
    math(EXPR after "${blank} + 2")
    string(SUBSTRING "${text}" ${after} -1 text)
  endif()
endif()

set(delimiter "embedded")
string(FIND "${text}" ")${delimiter}\"" clash)
if(clash GREATER -1)
  message(FATAL_ERROR "embed_text.cmake: ${file_name} holds )${delimiter}\", which ends the "
                      "string constant")
endif()
file(WRITE "${OUTPUT}" "// Made by cmake/embed_text.cmake of ${file_name}: edit that file, not this one.
#pragma once

#include <string_view>

namespace vestibar {

inline constexpr std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";

}  // namespace vestibar
")
