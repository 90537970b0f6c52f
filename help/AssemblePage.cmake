# Wraps one page of the guide in the head and foot that every page shares (page.html.in).
# The page's first line is its heading, which also gives the window its title.
#   cmake -DPAGE=<page> -DTEMPLATE=<page.html.in> -DOUTPUT=<file> -P AssemblePage.cmake
file(READ "${PAGE}" BODY)
if(NOT BODY MATCHES "^<h1>([^<\n]+)</h1>\n")
  message(FATAL_ERROR "${PAGE}: the first line must be the page's heading, <h1>...</h1>")
endif()
set(TITLE "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n$" "" BODY "${BODY}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
