/*
 * The reference caller's machine-level part: the boot sector, the switch to
 * protected mode, the far call into kelvar_main, the interrupt entry stubs
 * and the way back to real mode for the BIOS's own INT 10h/13h/16h/1Ah
 * handlers. Everything else is in caller.cpp.
 *
 * The caller is linked at 0x7C00 and runs with segments based at 0, so a
 * label is the same number as a real-mode offset (segment 0), a flat address
 * and a protected-mode offset. It must stay below 64 KB for that
 * (CALLER_MAX_BYTES).
 */
#include "layout.h"

/* ------------------------------------------------------------------------
 * The boot sector. The BIOS loads it at 0x7C00 and jumps to it in real mode
 * with DL = the drive it booted from. It reads the rest of the caller (the
 * sectors behind it) with the extended disk read and goes on there.
 */
    .section .boot, "ax"
    .code16
    .globl BootSector
BootSector:
    ljmp $0, $1f                 /* CS = 0 whether the BIOS used 0:7C00 or 07C0:0 */
1:  cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $CALLER_STACK_TOP, %sp
    sti
    movb %dl, BootDrive
    movw $RestPacket, %si        /* INT 13h AH=42h: DS:SI = disk address packet */
    movb $0x42, %ah
    int $0x13
    jc 2f
    jmp EnterProtectedMode
2:  movw $ReadFailedText, %si    /* no disk read: say so on the screen and stop */
3:  lodsb
    testb %al, %al
    jz 4f
    movb $0x0E, %ah              /* teletype output */
    movw $0x0007, %bx
    int $0x10
    jmp 3b
4:  cli
    hlt
    jmp 4b

    .p2align 2
RestPacket:
    .byte 16, 0                  /* packet size, reserved */
    .word CallerRestSectors      /* sectors to read (from the linker script) */
    .word CALLER_BASE + 512, 0   /* buffer offset, segment */
    .quad 1                      /* first sector: the one after the boot sector */
    .globl BootDrive
BootDrive:
    .byte 0
ReadFailedText:
    .asciz "bios-caller: cannot read the caller from the disk\r\n"
    .org 510
    .byte 0x55, 0xAA

/* ------------------------------------------------------------------------
 * Into 32-bit protected mode: A20 on (the RSDT lies above 1 MB), the
 * descriptor table, PE, and a far jump to flat 32-bit code.
 */
    .section .text16, "ax"
    .code16
EnterProtectedMode:
    cli
    inb $0x92, %al               /* "fast A20" in the system control port A */
    orb $2, %al
    andb $0xFE, %al              /* bit 0 would reset the machine */
    outb %al, $0x92
    lgdtl GdtPointer
    movl %cr0, %eax
    orl $1, %eax
    movl %eax, %cr0
    ljmpl $SEL_CODE32, $ProtectedEntry

    .text
    .code32
ProtectedEntry:
    movw $SEL_DATA32, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movl $CALLER_STACK_TOP, %esp
    cld
    call CallerMain
1:  cli
    hlt
    jmp 1b

/* ------------------------------------------------------------------------
 * uint32_t CallImage(uint32_t frameAddress)
 *
 * The far call as docs/image.md asks for it: DS, ES and SS based at the load
 * address with the stack inside that segment, the frame address pushed, a
 * 32-bit far call to offset 0 of the image's code segment, the argument
 * removed by the caller. The status comes back in EAX.
 */
    .globl CallImage
CallImage:
    pushl %ebx
    pushl %esi
    pushl %edi
    pushl %ebp
    movl 20(%esp), %ecx          /* frame address */
    movl %esp, CallerEsp
    movw $SEL_IMAGE_DATA, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $IMAGE_STACK_OFFSET, %esp
    pushl %ecx
    lcall $SEL_IMAGE_CODE, $0
    addl $4, %esp
    movw $SEL_DATA32, %cx
    movw %cx, %ds
    movw %cx, %es
    movw %cx, %ss
    movl CallerEsp, %esp
    popl %ebp
    popl %edi
    popl %esi
    popl %ebx
    ret

/* ------------------------------------------------------------------------
 * Interrupt entry. The caller's IDT has 32 gates: the processor's exceptions
 * and, on the same vectors, the software interrupts the image issues
 * (INT 10h = 16, INT 16h = 22, INT 1Ah = 26; the image uses no x87, so
 * vector 16 is never a floating-point error). Each stub is 16 bytes long,
 * so stub n is at IsrStubs + 16 n; the stubs of vectors without an error
 * code push a 0 in its place so that every frame has the same shape:
 *
 *   ES DS EDI ESI EBP ESP EBX EDX ECX EAX vector error EIP CS EFLAGS
 *
 * The stack is the interrupted code's (the image's, based at its load
 * address); IsrCommon records where it is, moves to the caller's interrupt
 * stack and calls IsrDispatch (caller.cpp), which reads and updates the frame.
 */
.macro ISR_STUB n
    .p2align 4
    .if (\n == 8) || (\n == 10) || (\n == 11) || (\n == 12) || (\n == 13) || (\n == 14) || (\n == 17)
    .else
    pushl $0
    .endif
    pushl $\n
    jmp IsrCommon
.endm

    .p2align 4
    .globl IsrStubs
IsrStubs:
    .irp n, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    ISR_STUB \n
    .endr

IsrCommon:
    pushal
    pushl %ds
    pushl %es
    movw $SEL_DATA32, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ss, InterruptedSs
    movl %esp, InterruptedEsp
    movw %ax, %ss
    movl $ISR_STACK_TOP, %esp
    cld
    call IsrDispatch
    movw InterruptedSs, %ss
    movl InterruptedEsp, %esp
    popl %es
    popl %ds
    popal
    addl $8, %esp                /* vector and error code */
    iret

/* ------------------------------------------------------------------------
 * void BiosInt(uint8_t vector, BiosRegs* regs)
 *
 * One legacy BIOS software interrupt, served by the BIOS's own real-mode
 * handler: leave protected mode (through a 16-bit protected-mode segment so
 * that the segment limits are real-mode ones), load EAX-EDI from the record,
 * call the handler through the real-mode interrupt table as INT does (flags
 * pushed, interrupts off on entry), store EAX-EDI and the flags it returns,
 * and come back. Interrupts are on while the handler runs, as they are for a
 * real-mode program, so the BIOS sees its timer and keyboard; they are off
 * again before protected mode. Paging (when the caller uses it) is switched
 * off and on with PE. Called on a flat stack below 64 KB; the record too
 * lies below 64 KB.
 */
    .globl BiosInt
BiosInt:
    pushal
    movzbl 36(%esp), %eax
    movl (,%eax,4), %eax         /* segment:offset of the handler, from the table at 0 */
    movl %eax, RealTarget
    movl 40(%esp), %eax
    movw %ax, RealRegs
    movl %esp, BiosEsp
    movl %cr0, %eax
    movl %eax, ProtectedCr0
    ljmp $SEL_CODE16, $1f
    .code16
1:  movw $SEL_DATA16, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movl %cr0, %eax
    andl $0x7FFFFFFF, %eax       /* paging off first, then protection */
    movl %eax, %cr0
    andl $0xFFFFFFFE, %eax
    movl %eax, %cr0
    ljmp $0, $2f
2:  xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    lidtl RealIdtPointer
    movw RealRegs, %bp
    movl 0(%bp), %eax
    movl 4(%bp), %ebx
    movl 8(%bp), %ecx
    movl 12(%bp), %edx
    movl 16(%bp), %esi
    movl 20(%bp), %edi
    sti
    pushfw
    cli
    lcallw *%cs:RealTarget
    pushfw
    cli
    movw %cs:RealRegs, %bp       /* the handler may change BP and DS, not CS or SS */
    movl %eax, 0(%bp)
    movl %ebx, 4(%bp)
    movl %ecx, 8(%bp)
    movl %edx, 12(%bp)
    movl %esi, 16(%bp)
    movl %edi, 20(%bp)
    popw %ax
    movzwl %ax, %eax
    movl %eax, 24(%bp)
    xorw %ax, %ax
    movw %ax, %ds
    lgdtl GdtPointer
    lidtl IdtPointer
    movl ProtectedCr0, %eax      /* PE, and PG when it was on */
    movl %eax, %cr0
    ljmpl $SEL_CODE32, $3f
    .code32
3:  movw $SEL_DATA32, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %fs
    movw %ax, %gs
    movw %ax, %ss
    movl BiosEsp, %esp
    popal
    ret

/* ------------------------------------------------------------------------
 * Descriptor tables and the state of the switches.
 */
    .data
    .p2align 3
    .globl Gdt, ImageCodeDescriptor, ImageDataDescriptor
Gdt:
    .quad 0x0000000000000000     /* 0x00 null */
    .quad 0x00009A000000FFFF     /* 0x08 16-bit code, base 0, 64 KB: the way to real mode */
    .quad 0x000092000000FFFF     /* 0x10 16-bit data, base 0, 64 KB */
    .quad 0x00CF9A000000FFFF     /* 0x18 32-bit code, base 0, 4 GB: the caller */
    .quad 0x00CF92000000FFFF     /* 0x20 32-bit data, base 0, 4 GB: the caller */
    .quad 0x00CF92000000FFFF     /* 0x28 32-bit data, base 0, 4 GB: the image's flat selector */
ImageCodeDescriptor:
    .quad 0                      /* 0x30 32-bit code based at the load address (CallerMain) */
ImageDataDescriptor:
    .quad 0                      /* 0x38 32-bit data and stack based at the load address */
GdtEnd:

    .p2align 2
    .word 0
GdtPointer:
    .word GdtEnd - Gdt - 1
    .long Gdt
    .word 0
    .globl IdtPointer
IdtPointer:
    .word 0                      /* filled by CallerMain */
    .long 0
    .word 0
RealIdtPointer:
    .word 0x3FF                  /* the real-mode interrupt table at 0 */
    .long 0

    .p2align 2
RealTarget: .long 0
ProtectedCr0: .long 0
BiosEsp: .long 0
CallerEsp: .long 0
    .globl InterruptedEsp, InterruptedSs
InterruptedEsp: .long 0
InterruptedSs: .word 0
RealRegs: .word 0
