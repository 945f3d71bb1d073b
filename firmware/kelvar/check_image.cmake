# cmake -DOBJDUMP=... -DELF=... -P check_image.cmake
# Fails when the image uses an x87, MMX or SSE instruction or register: the
# BIOS environment it runs in promises none of those units.
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${ELF} OUTPUT_VARIABLE listing
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot disassemble ${ELF}")
endif()
# Instruction lines read "  <hex address>:<tab><mnemonic><tab><operands>"; every
# x87 mnemonic starts with "f".
string(REGEX MATCHALL "\n *[0-9a-f]+:[ \t]+(f[a-z0-9]+|emms|[a-z0-9]+[ \t][^\n]*%(xmm|ymm|mm[0-7]|st))[^\n]*"
       found "${listing}")
if(found)
  list(TRANSFORM found STRIP)
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "kelvar_main uses floating-point or vector instructions:\n${lines}")
endif()
