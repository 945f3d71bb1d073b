# Building PE32+ EFI images with the machine's clang and lld-link.
#
# The images are compiled by custom commands rather than as CMake targets so
# that the same rules serve the firmware preset (where the project compiler
# is clang) and the host presets (where the QEMU tests need the real images
# and the project compiler may be g++).

if(NOT DEFINED KELVAR_EFI_FLAGS)
  # The same flags as the firmware preset's (cmake/firmware.cmake).
  set(KELVAR_EFI_FLAGS
      --target=x86_64-unknown-windows -ffreestanding -nostdlibinc -fshort-wchar -mno-red-zone
      -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
      -fno-asynchronous-unwind-tables -mno-sse -mno-mmx -mno-80387 -msoft-float
      -Os -Wall -Wextra -Wno-unused-parameter)
endif()

# Flags added to some files of the images, after the ones above:
#  - the decoder's SSE2 kernels (files named *_sse2.cpp) are the only code
#    compiled with vector registers; the driver runs them only after checking
#    that the processor and the firmware allow them, so everything else keeps
#    -mno-sse and the compiler never leaves vector state where the firmware
#    does not expect it;
#  - the decoder's files are compiled for speed rather than size.
set(KELVAR_EFI_VECTOR_KERNEL_FLAGS -msse -msse2 -O3)
set(KELVAR_EFI_SPEED_FLAGS -O2)

# The extra flags of `src` (a path) in the images, into `out`.
function(kelvar_efi_source_flags src out)
  get_filename_component(name ${src} NAME)
  if(name MATCHES "_sse2\\.cpp$")
    set(${out} ${KELVAR_EFI_VECTOR_KERNEL_FLAGS} PARENT_SCOPE)
  elseif(name STREQUAL "jpeg_decoder.cpp")
    set(${out} ${KELVAR_EFI_SPEED_FLAGS} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(KELVAR_EFI_CXX ${CMAKE_CXX_COMPILER})
else()
  find_program(KELVAR_EFI_CXX NAMES clang++ clang++-14)
endif()
find_program(KELVAR_LLD_LINK NAMES lld-link lld-link-14)

if(KELVAR_EFI_CXX AND KELVAR_LLD_LINK)
  set(KELVAR_EFI_AVAILABLE TRUE)
else()
  set(KELVAR_EFI_AVAILABLE FALSE)
endif()

# kelvar_efi_image(<target> SUBSYSTEM <efi_boot_service_driver|efi_application>
#                  SOURCES <files...> [INCLUDES <dirs...>])
# Builds ${CMAKE_CURRENT_BINARY_DIR}/<target>.efi with entry point EfiMain, and
# a target <target>_efi that is part of ALL.
function(kelvar_efi_image name)
  cmake_parse_arguments(ARG "" "SUBSYSTEM" "SOURCES;INCLUDES" ${ARGN})
  set(objects)
  set(includes -I${KELVAR_FIRMWARE_ROOT})
  foreach(dir ${ARG_INCLUDES})
    list(APPEND includes -I${dir})
  endforeach()
  foreach(src ${ARG_SOURCES})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    string(REPLACE "/" "_" stem ${rel})
    set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.efi.d/${stem}.obj)
    kelvar_efi_source_flags(${src} extra)
    add_custom_command(
      OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${name}.efi.d
      COMMAND ${KELVAR_EFI_CXX} ${KELVAR_EFI_FLAGS} ${extra} -std=c++20 -mno-stack-arg-probe
              ${includes} -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMAND_EXPAND_LISTS
      COMMENT "Compiling ${rel} for ${name}.efi")
    list(APPEND objects ${obj})
  endforeach()
  set(image ${CMAKE_CURRENT_BINARY_DIR}/${name}.efi)
  add_custom_command(
    OUTPUT ${image}
    COMMAND ${KELVAR_LLD_LINK} -nologo -subsystem:${ARG_SUBSYSTEM} -entry:EfiMain -nodefaultlib
            -machine:x64 -out:${image} ${objects}
    DEPENDS ${objects}
    COMMAND_EXPAND_LISTS
    COMMENT "Linking ${name}.efi")
  add_custom_target(${name}_efi ALL DEPENDS ${image})
endfunction()
