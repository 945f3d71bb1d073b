# kelvar_main for its real target: the firmware sources plus the target port,
# compiled freestanding for i686 and linked into the flat image
# kelvar_main.bin (see kelvar_main.ld and docs/image.md).
file(GLOB target_port CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/port/target/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/port/target/*.S)
add_library(kelvar_fw_i686 OBJECT ${KELVAR_FW_SOURCES} ${target_port})
target_include_directories(kelvar_fw_i686 PRIVATE ${KELVAR_FIRMWARE_ROOT})
target_compile_options(kelvar_fw_i686 PRIVATE ${KELVAR_I686_FLAGS})
add_dependencies(kelvar_fw_i686 kelvar_layers)

# The image and what is published with it:
#   kelvar_main.elf   the linked image with its symbols (for debuggers)
#   kelvar_main.bin   the flat image the platform firmware loads
#   kelvar_main.map   the linker's map (sections, input files, symbols)
#   kelvar_main.syms  "offset type name" per symbol, sorted; the image runner
#                     names guest addresses with it
set(image_dir ${CMAKE_CURRENT_BINARY_DIR})
set(image_ld ${CMAKE_CURRENT_SOURCE_DIR}/kelvar_main.ld)
set(image_elf ${image_dir}/kelvar_main.elf)
set(image_bin ${image_dir}/kelvar_main.bin)
set(image_map ${image_dir}/kelvar_main.map)
set(image_syms ${image_dir}/kelvar_main.syms)
set(report_size ${CMAKE_BINARY_DIR}/report-size)

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/report-size.in ${report_size}
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)

add_custom_command(
  OUTPUT ${image_elf} ${image_map}
  COMMAND ${KELVAR_LD_LLD} -m elf_i386 -static -nostdlib --no-undefined --gc-sections
          -T ${image_ld} -Map ${image_map} -o ${image_elf} $<TARGET_OBJECTS:kelvar_fw_i686>
  DEPENDS $<TARGET_OBJECTS:kelvar_fw_i686> ${image_ld}
  COMMAND_EXPAND_LISTS
  COMMENT "Linking kelvar_main.elf")
add_custom_command(
  OUTPUT ${image_bin} ${image_syms}
  COMMAND ${KELVAR_OBJCOPY} -O binary ${image_elf} ${image_bin}
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${KELVAR_OBJDUMP} -DELF=${image_elf}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/check_image.cmake
  COMMAND ${KELVAR_NM} -n -C --defined-only ${image_elf} > ${image_syms}
  COMMAND ${report_size}
  DEPENDS ${image_elf} ${report_size} ${CMAKE_CURRENT_SOURCE_DIR}/check_image.cmake
  COMMENT "Making the flat image kelvar_main.bin")
add_custom_target(kelvar_main_image ALL DEPENDS ${image_bin} ${image_syms})
