/*
 * kelvar_main.bin: a flat image linked at address 0 and entered by a far call
 * to its first byte (FarEntry). The image runs with code, data and stack
 * segments based at its load address, so every address here is an offset
 * from the image start.
 *
 * Layout of the file, in this order, with nothing before the entry:
 *   .text    FarEntry first, then all code
 *   .rodata  constant tables and texts
 *   .data    saved status (+0), saved frame address (+8), the descriptor
 *            table, initialised static state, then the zero-initialised
 *            state (__bss_start..__bss_end), stored as zeros in the file so
 *            that the file is the whole memory image: the platform firmware
 *            copies it and calls it, with nothing to clear
 */
OUTPUT_FORMAT("elf32-i386")
ENTRY(FarEntry)

SECTIONS
{
  . = 0;
  .text : {
    KEEP(*(.text.far_entry))
    *(.text .text.*)
  }
  .rodata ALIGN(16) : {
    *(.rodata .rodata.*)
  }
  .data ALIGN(16) : {
    KEEP(*(.data.kelvar_head))
    *(.data .data.*)
    /* Zero-initialised state follows in the same section, so its zeros are
       written into the flat file and the file is the whole memory image. */
    . = ALIGN(16);
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __image_end = .;

  /* Static constructors would never run: there is no start-up code. */
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "kelvar_main: static constructors are not supported (make the object constinit)")

  /DISCARD/ : {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.* .dtors .dtors.*)
  }
}
