# kelvar_main for its real target: the firmware sources plus the target port,
# compiled freestanding for i686.
file(GLOB target_port CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/port/target/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/port/target/*.S)
add_library(kelvar_fw_i686 OBJECT ${KELVAR_FW_SOURCES} ${target_port})
target_include_directories(kelvar_fw_i686 PRIVATE ${KELVAR_FIRMWARE_ROOT})
target_compile_options(kelvar_fw_i686 PRIVATE ${KELVAR_I686_FLAGS})

# Link check: every firmware object links freestanding with nothing but what
# the image itself provides (no host library can creep in).
set(check_elf ${CMAKE_CURRENT_BINARY_DIR}/kelvar_link_check.elf)
add_custom_command(
  OUTPUT ${check_elf}
  COMMAND ${KELVAR_LD_LLD} -m elf_i386 -static -nostdlib --no-undefined -e BootMain
          --gc-sections -o ${check_elf} $<TARGET_OBJECTS:kelvar_fw_i686>
  DEPENDS $<TARGET_OBJECTS:kelvar_fw_i686>
  COMMAND_EXPAND_LISTS
  COMMENT "Linking the freestanding i686 firmware objects")
add_custom_target(kelvar_link_check ALL DEPENDS ${check_elf})
