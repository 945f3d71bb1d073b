/*
 * FarEntry: the one way into kelvar_main.
 *
 * The platform firmware makes a 32-bit far call to the first byte of the
 * image (the linker script places this section first), in 32-bit protected
 * mode with CS, DS and SS based at the image's load address. On entry:
 *   0(%esp) return offset, 4(%esp) return code selector, 8(%esp) frame address.
 * The status word comes back in EAX; every other register, DS, ES and the
 * low 16 bits of EFLAGS are as the caller left them. The caller removes the
 * argument.
 */
    .section .text.far_entry, "ax"
    .globl FarEntry
    .type FarEntry, @function
FarEntry:
    /* 1. The frame address into the saved-frame word (memory to memory, so
     *    no register is touched before it is saved). */
    pushl 8(%esp)
    popl KelvarSavedFrame
    /* 2. The 16-bit flags, the general registers and the data segment
     *    registers. ES is saved and loaded with DS as well: the compiler's
     *    string instructions (rep movs) write through ES. */
    pushfw
    pushal
    pushl %ds
    pushl %es
    pushl %ds
    popl %es
    cld                          /* the C calling convention wants DF clear */
    movl %esp, %ebp              /* 16-byte aligned stack for the call */
    andl $-16, %esp
    subl $12, %esp
    /* 3. BootMain(frame address). */
    pushl KelvarSavedFrame
    call BootMain
    /* 4. Its result into the saved-status word. */
    movl %eax, KelvarSavedStatus
    /* 5. Restore, EAX from the saved-status word, flags, far return. */
    movl %ebp, %esp
    popl %es
    popl %ds
    popal
    movl %ss:KelvarSavedStatus, %eax
    popfw
    lret
    .size FarEntry, . - FarEntry

/*
 * The head of the data section (the linker script puts it first): the saved
 * return status at offset 0 and the saved frame address at offset 8, then
 * the descriptor table that documents the segment layout the image expects.
 * No code reads the table; the caller's own table must provide the same
 * shapes, with the image's code, data and stack segments based at its load
 * address and selector 0x28 a flat 4-GB data segment.
 */
    .section .data.kelvar_head, "aw"
    .p2align 4
    .globl KelvarSavedStatus, KelvarSavedFrame, KelvarDescriptors
KelvarSavedStatus:
    .long 0
    .long 0                      /* reserved */
KelvarSavedFrame:
    .long 0
    .long 0                      /* reserved */
KelvarDescriptors:
    .quad 0x0000000000000000     /* 0x00 null */
    .quad 0x00009A000000FFFF     /* 0x08 16-bit code, base 0, 64 KB */
    .quad 0x000092000000FFFF     /* 0x10 16-bit data, base 0, 64 KB */
    .quad 0x00CF9A000000FFFF     /* 0x18 32-bit code, base 0, 4 GB */
    .quad 0x00CF92000000FFFF     /* 0x20 32-bit data, base 0, 4 GB */
    .quad 0x00CF92000000FFFF     /* 0x28 32-bit data, base 0, 4 GB: the flat selector */
KelvarDescriptorsEnd:
    .globl KelvarDescriptorsEnd
