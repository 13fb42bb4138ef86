# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAMESPACE=<ns> -DSYMBOL=<name> -P embed_text.cmake
# Writes a C++ source that defines `std::string_view NAMESPACE::SYMBOL()` returning the file's
# bytes. A byte array, not `.incbin`: the compiler cache sees the content and rebuilds on change.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp "// Made by cmake/embed_text.cmake from ${INPUT}; do not edit.\n"
  "#include <string_view>\n\nnamespace ${NAMESPACE} {\n\nnamespace {\n"
  "constexpr char kBytes[] = {\n${bytes}'\\0'};\n}\n\n"
  "std::string_view ${SYMBOL}() { return {kBytes, ${size}}; }\n\n}\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
