# Links a file's bytes into a target as a read-only array, so that the program reads no file at
# run time. The bytes come in through the assembler's .incbin: no generated C source, no size limit,
# and the object is rebuilt when the file changes. Read them with ORVANE_EMBEDDED(symbol) from
# engine/embedded.hpp.
function(orvane_embed target symbol file)
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.S")
  file(WRITE "${asm}.in"
"    .section .rodata
    .global orvane_embed_${symbol}_begin
    .global orvane_embed_${symbol}_end
    .balign 16
orvane_embed_${symbol}_begin:
    .incbin \"${file}\"
orvane_embed_${symbol}_end:
    .byte 0
    .section .note.GNU-stack,\"\",@progbits
")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${asm}")
endfunction()
