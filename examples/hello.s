; hello: the example cartridge set. An NROM board (mapper 0) with 16 KiB of
; program data and 8 KiB of character data: it draws a framed greeting and
; then waits. Assembled with ca65 and linked with ld65 from Debian's cc65
; (examples/assemble does both), it gives hello.prg and hello.chr.

; The frame, in tiles: its top and bottom rows, its left and right columns.
FRAME_TOP    = 8
FRAME_BOTTOM = 21
FRAME_LEFT   = 3
FRAME_RIGHT  = 28

.include "common.inc"

start:
        jmp     draw_and_show

.rodata
palette:
        .repeat 8
        .byte   $0F, $30, $16, $27      ; black, white, red, orange
        .endrepeat

; Each line: its row, its column, the text, 0; $FF ends the table.
lines:
        .byte   11, 7, "HELLO FROM TRELLIM", 0
        .byte   14, 6, "A PASOFAMI FILE SET", 0
        .byte   16, 6, "TURNED INTO ONE", 0
        .byte   18, 6, "INES IMAGE.", 0
        .byte   $FF

.segment "VECTORS"
        .word   nmi, reset, irq

; Pattern table 0 holds the font; pattern table 1 is not used.
.segment "CHARS"
font_start:
.include "font.inc"
        .res    4096, 0
