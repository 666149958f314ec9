; banks: the example of a bank-switching board. A UxROM board (mapper 2):
; 64 KiB of program data in four 16 KiB banks, the last fixed at $C000 and
; one of the others switched in at $8000, and 8 KiB of character RAM, so no
; character data. The font it draws with lies in bank 1 only; banks 0 and 2
; hold solid tiles. The program switches bank 1 in and copies the font into
; character RAM, so its text comes out right only on a board that switches
; banks as UxROM does. Assembled as hello is (examples/assemble), it gives
; banks.prg.

FRAME_TOP    = 7
FRAME_BOTTOM = 22
FRAME_LEFT   = 3
FRAME_RIGHT  = 28

FONT_BANK    = 1

.include "common.inc"

start:
        ; UxROM latches the byte written anywhere in $8000-$FFFF; the ROM
        ; drives the bus too, so the byte written must be the one stored
        ; there.
        ldx     #FONT_BANK
        lda     bank_numbers,x
        sta     bank_numbers,x
        jsr     copy_font
        jmp     draw_and_show

; Copies the 4 KiB at $8000 into pattern table 0.
copy_font:
        lda     #$00
        ldx     #$00
        jsr     set_address
        lda     #$00
        sta     pointer
        lda     #$80
        sta     pointer+1
        ldx     #16             ; pages of 256 bytes
        ldy     #0
@byte:  lda     (pointer),y
        sta     PPUDATA
        iny
        bne     @byte
        inc     pointer+1
        dex
        bne     @byte
        rts

.rodata
bank_numbers:
        .byte   0, 1, 2, 3

palette:
        .repeat 8
        .byte   $0F, $30, $12, $27      ; black, white, blue, orange
        .endrepeat

lines:
        .byte   10, 6, "BANK 1 SWITCHED IN", 0
        .byte   13, 6, "AT $8000: THE FONT", 0
        .byte   15, 6, "CAME FROM IT, SO", 0
        .byte   17, 6, "THIS IS UXROM,", 0
        .byte   19, 6, "MAPPER 2.", 0
        .byte   $FF

.segment "VECTORS"
        .word   nmi, reset, irq

; Banks 0 and 2: solid tiles, which turn every letter into a block.
.segment "BANK0"
        .res    $4000, $FF
.segment "BANK1"
font_start:
.include "font.inc"
        .res    $4000 - 4096, 0
.segment "BANK2"
        .res    $4000, $FF
