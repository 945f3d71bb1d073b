# Flags for the freestanding firmware builds. Every firmware target picks its
# own --target, so one configure builds both the i686 image and the x86-64 EFI
# drivers with the machine's clang and lld.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "the firmware preset needs clang (found ${CMAKE_CXX_COMPILER_ID})")
endif()

enable_language(ASM)

find_program(KELVAR_LD_LLD ld.lld REQUIRED)
find_program(KELVAR_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)
find_program(KELVAR_SIZE NAMES llvm-size llvm-size-14 REQUIRED)
find_program(KELVAR_NM NAMES llvm-nm llvm-nm-14 REQUIRED)
find_program(KELVAR_OBJDUMP NAMES llvm-objdump llvm-objdump-14 REQUIRED)

# kelvar_main: 32-bit protected mode inside a BIOS. No C or C++ library, no
# exceptions or RTTI, and no SSE, MMX or x87: the caller promises none of them.
set(KELVAR_I686_FLAGS
    --target=i686-unknown-none-elf -ffreestanding -nostdlibinc -fno-pic -fno-pie
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -mno-sse -mno-sse2 -mno-mmx -mno-80387 -msoft-float
    -ffunction-sections -fdata-sections -Os -Wall -Wextra -Wno-unused-parameter)

# UEFI drivers: x86-64 Microsoft ABI, PE32+.
set(KELVAR_EFI_FLAGS
    --target=x86_64-unknown-windows -ffreestanding -nostdlibinc -fshort-wchar -mno-red-zone
    -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
    -fno-asynchronous-unwind-tables -mno-sse -mno-mmx -mno-80387 -msoft-float
    -Os -Wall -Wextra -Wno-unused-parameter)
