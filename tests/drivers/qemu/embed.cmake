# Writes OUT, a C++ source defining harness::kPictures from the four JPEG
# files BACKGROUND, OPTION0, OPTION1, OPTION2.
set(body "// Generated from the chooser's test pictures; do not edit.\n#include \"drivers/os_chooser/chooser_guids.h\"\n#include \"harness.h\"\n\nnamespace harness {\nnamespace {\n")
foreach(name BACKGROUND OPTION0 OPTION1 OPTION2)
  file(READ ${${name}} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  string(APPEND body "const uint8_t k${name}[] = {\n${bytes}};\n")
endforeach()
string(APPEND body "}  // namespace\n\nconst Picture kPictures[4] = {\n"
  "    {os_chooser::kPictureBackground, kBACKGROUND, sizeof kBACKGROUND},\n"
  "    {os_chooser::kPictureOption0, kOPTION0, sizeof kOPTION0},\n"
  "    {os_chooser::kPictureOption1, kOPTION1, sizeof kOPTION1},\n"
  "    {os_chooser::kPictureOption2, kOPTION2, sizeof kOPTION2}};\n\n}  // namespace harness\n")
file(WRITE ${OUT} "${body}")
