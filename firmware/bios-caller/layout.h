/*
 * Memory map of the reference caller. Everything lies in conventional memory,
 * which the BIOS hands to a boot sector (everything below the extended BIOS
 * data area except the interrupt table and the BIOS data area at 0-0x4FF).
 * Shared by the assembler part and the C++ part.
 */
#pragma once

#define CALLER_BASE 0x7C00      /* the boot sector; the rest of the caller follows it */
#define CALLER_MAX_BYTES 0x8000 /* the caller fills the first 64 sectors of the disk */
#define CALLER_STACK_TOP 0x7C00 /* the caller's own stack, down to ISR_STACK_TOP */
#define ISR_STACK_TOP 0x6000    /* interrupt service and the BIOS calls it makes, down to 0x2000 */

#define IMAGE_LOAD 0x10000        /* kelvar_main.bin is copied here */
#define IMAGE_STACK_TOP 0x90000   /* the image's stack, in its own data segment */
#define IMAGE_STACK_BYTES 0x10000 /* at least this much stack below IMAGE_STACK_TOP */
#define IMAGE_STACK_OFFSET (IMAGE_STACK_TOP - IMAGE_LOAD)

/* With the Corvex over the wire: the page directory and the one page table
 * that leaves the Corvex's register page not-present (corvex_wire.cpp). */
#define PAGE_DIRECTORY 0x9C000
#define PAGE_TABLE 0x9D000

/* The parameter frame and its blocks, where the simulated board puts them. */
#define FRAME_ADDRESS 0x9E000
#define KTR_DATA_ADDRESS 0x9E100
#define SYNC_DATA_ADDRESS 0x9E200
#define FRAME_AREA_END 0x9E400

/* Selectors of the caller's descriptor table. 0x00-0x28 are the layout the
 * image documents (KelvarDescriptors); 0x30 and 0x38 are the image's own code
 * and data/stack segments, based at IMAGE_LOAD. */
#define SEL_CODE16 0x08
#define SEL_DATA16 0x10
#define SEL_CODE32 0x18
#define SEL_DATA32 0x20
#define SEL_FLAT 0x28
#define SEL_IMAGE_CODE 0x30
#define SEL_IMAGE_DATA 0x38
