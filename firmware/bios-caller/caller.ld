/*
 * The reference caller: a boot sector at 0x7C00 and the rest of the caller
 * right behind it, all in one flat file that the disk image starts with. Its
 * zero-initialised data is stored as zeros in the file (the boot sector reads
 * the file, nothing clears memory).
 */
OUTPUT_FORMAT("elf32-i386")
ENTRY(BootSector)

SECTIONS
{
  . = 0x7C00;
  .boot : { KEEP(*(.boot)) }
  ASSERT(SIZEOF(.boot) == 512, "the boot sector must be exactly 512 bytes")
  /* The settings record first, at file offset 512: the disk builder finds
     and fills it there. */
  .config : { KEEP(*(.config)) }
  .text : { *(.text16) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    . = ALIGN(16);
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(512);
  }
  CallerEnd = .;
  CallerRestSectors = (CallerEnd - 0x7E00) / 512;
  ASSERT(CallerEnd - 0x7C00 <= 0x8000, "the caller must fit in the first 64 sectors (and below 64 KB)")

  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
  ASSERT(SIZEOF(.init_array) == 0, "bios-caller: no static constructors")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
