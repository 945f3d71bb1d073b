/*
 * Legacy BIOS software interrupts from 32-bit protected mode.
 *
 * void KelvarBiosIntNN(BiosRegs* regs): loads EAX, EBX, ECX, EDX, ESI, EDI
 * from the record (offsets 0-20), issues INT NN, and stores the six registers
 * and EFLAGS (offset 24) back. The interrupt vector is part of the instruction,
 * so there is one routine per service used. The record lives in the image (DS).
 */
    .text
.macro BIOS_CALL name, vector
    .globl \name
    .type \name, @function
\name:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 20(%esp), %ebp         /* regs (after four pushes and the return address) */
    pushl %ebp
    movl 0(%ebp), %eax
    movl 4(%ebp), %ebx
    movl 8(%ebp), %ecx
    movl 12(%ebp), %edx
    movl 16(%ebp), %esi
    movl 20(%ebp), %edi
    int $\vector
    pushfl
    movl 4(%esp), %ebp          /* regs again; the service may use EBP */
    movl %eax, 0(%ebp)
    movl %ebx, 4(%ebp)
    movl %ecx, 8(%ebp)
    movl %edx, 12(%ebp)
    movl %esi, 16(%ebp)
    movl %edi, 20(%ebp)
    popl %eax
    movl %eax, 24(%ebp)
    addl $4, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
    .size \name, . - \name
.endm

BIOS_CALL KelvarBiosInt10, 0x10
BIOS_CALL KelvarBiosInt16, 0x16
BIOS_CALL KelvarBiosInt1A, 0x1A
