# Writes a C++ source that holds text files as constants, at build time:
#   cmake -DOUTPUT=out.cc -DHEADER=name.h -DNAMES="kA;kB" -DFILES="a.css;b.js" -P embed_text.cmake
# Each file becomes `extern const char* const <name>`, its bytes written as
# numbers so that no character of the file can end the literal.
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
set(text "// Made from the files beside the header at build time; edit those.\n#include \"${HEADER}\"\n\nnamespace cli {\n")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND text "namespace {\nconstexpr unsigned char ${name}Bytes[] = {${bytes}0};\n}  // namespace\n"
                     "extern const char* const ${name} = reinterpret_cast<const char*>(${name}Bytes);\n")
endforeach()
string(APPEND text "}  // namespace cli\n")
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
