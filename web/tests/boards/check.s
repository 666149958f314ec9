; check: the program of the board checks. It runs a list of steps that
; boards.mjs writes for one board (steps.inc): writes to the board's
; registers, reads that must give a bank's number, writes and reads of the
; PPU's memory, interrupts that must come within a window of time. When
; every step holds, it shows a picture of coloured blocks; when one fails,
; the screen is one flat red.
;
; The program is 4 KiB, which build.mjs puts at the end of every 8 KiB bank
; of program data, so that it runs whatever bank lies at $E000-$FFFF: it
; is assembled for $F000. Its first 256 bytes are the numbers 0 to 255, at
; $x000 + n in every bank, so that a write of n to a latch that the ROM
; drives too meets the same n there.
;
; In zero page, for a reader of the console's memory: result ($AA when
; every step held, $55 when one failed) and, on a failure, the address of
; the step.

.macpack longbranch       ; jne and the like, which reach any address

PPUCTRL   = $2000
PPUMASK   = $2001
PPUSTATUS = $2002
PPUADDR   = $2006
PPUDATA   = $2007

.zeropage
step:      .res 2          ; the step in hand
acks:      .res 2          ; the writes that acknowledge an interrupt
interrupts: .res 1         ; interrupts taken
count:     .res 2          ; loops waited
bound:     .res 2
result:    .res 1
failed_at: .res 2

; Two routines in RAM, rewritten for each access: an absolute LDA or STA
; makes exactly one access to the address, where (zp),y would read it first.
access = $0300             ; LDA/STA abs, RTS

.segment "NUMBERS"
        .repeat 256, n
        .byte   n
        .endrepeat

.code
reset:
        sei
        cld
        ldx     #$FF
        txs
        lda     #$00
        sta     PPUCTRL
        sta     PPUMASK
        sta     $4010           ; no DMC interrupt
        lda     #$40
        sta     $4017           ; no frame interrupt
        sta     result
        lda     #$60            ; RTS
        sta     access+3
        bit     PPUSTATUS
@vblank1:
        bit     PPUSTATUS
        bpl     @vblank1
@vblank2:
        bit     PPUSTATUS
        bpl     @vblank2
        ; The sprite patterns on the right, as MMC3-like counters want.
        lda     #$08
        sta     PPUCTRL
        lda     #<steps
        sta     step
        lda     #>steps
        sta     step+1

next:
        ldy     #0
        lda     (step),y
        asl     a
        tax
        lda     handlers+1,x
        pha
        lda     handlers,x
        pha
        rts                     ; to the handler (its address less one)

handlers:
        .word   pass-1, write-1, read-1, ppu_write-1, ppu_read-1, wait_interrupt-1, render-1
        .word   copy_tiles-1, read_masked-1, ppu_read_not-1

; Moves on by A bytes.
advance:
        clc
        adc     step
        sta     step
        bcc     next
        inc     step+1
        jmp     next

; Takes the address at step+1 into the access routine, its opcode in A.
prepare:
        sta     access
        ldy     #1
        lda     (step),y
        sta     access+1
        iny
        lda     (step),y
        sta     access+2
        iny
        rts

; 1 address, value: writes.
write:
        lda     #$8D            ; STA abs
        jsr     prepare
        lda     (step),y
        jsr     access
        lda     #4
        jmp     advance

; 2 address, value: reads, which must give the value.
read:
        lda     #$AD            ; LDA abs
        jsr     prepare
        jsr     access
        cmp     (step),y
        jne     fail
        lda     #4
        jmp     advance

; 8 address, mask, value: reads, which masked must give the value.
read_masked:
        lda     #$AD
        jsr     prepare
        jsr     access
        and     (step),y
        iny
        cmp     (step),y
        jne     fail
        lda     #5
        jmp     advance

; Sets the PPU's address from the step's high and low bytes.
ppu_address:
        bit     PPUSTATUS
        ldy     #1
        lda     (step),y
        sta     PPUADDR
        iny
        lda     (step),y
        sta     PPUADDR
        iny
        rts

; 3 PPU address (high, low), value: writes the PPU's memory.
ppu_write:
        jsr     ppu_address
        lda     (step),y
        sta     PPUDATA
        lda     #4
        jmp     advance

; 4 PPU address (high, low), value: reads the PPU's memory (through its
; read buffer), which must give the value.
ppu_read:
        jsr     ppu_address
        lda     PPUDATA
        lda     PPUDATA
        cmp     (step),y
        jne     fail
        lda     #4
        jmp     advance

; 9 PPU address (high, low), value: reads the PPU's memory, which must not
; give the value (a ROM that does not answer).
ppu_read_not:
        jsr     ppu_address
        lda     PPUDATA
        lda     PPUDATA
        cmp     (step),y
        jeq     fail
        lda     #4
        jmp     advance

; 6 value: the PPU's mask: rendering on ($08) or off (0), which scanline
; counters need.
render:
        ldy     #1
        lda     (step),y
        sta     PPUMASK
        lda     #2
        jmp     advance

; 7 PPU address (high): copies the four tiles of the picture there, for a
; board with character RAM.
copy_tiles:
        bit     PPUSTATUS
        ldy     #1
        lda     (step),y
        sta     PPUADDR
        lda     #0
        sta     PPUADDR
        ldx     #0
@byte:  lda     tiles,x
        sta     PPUDATA
        inx
        cpx     #64
        bne     @byte
        lda     #2
        jmp     advance

fail:
        lda     step
        sta     failed_at
        lda     step+1
        sta     failed_at+1
        lda     #$55
        sta     result
        lda     #$00
        sta     PPUMASK
        jsr     palette_address
        lda     #$16            ; red, as the backdrop
        sta     PPUDATA
        jsr     palette_address
        lda     #$00
        sta     PPUADDR
        sta     PPUADDR
@stop:  jmp     @stop

palette_address:
        bit     PPUSTATUS
        lda     #$3F
        sta     PPUADDR
        lda     #$00
        sta     PPUADDR
        rts

; 5 least, most (loops, low byte first), n, n writes (address, value):
; enables interrupts and waits, counting loops of 13 cycles, for one; it
; must come after at least `least` loops and at most `most`. The handler
; makes the n writes, which acknowledge it.
wait_interrupt:
        lda     step
        clc
        adc     #5
        sta     acks
        lda     step+1
        adc     #0
        sta     acks+1
        lda     #0
        sta     interrupts
        sta     count
        sta     count+1
        cli
@wait:  lda     interrupts
        bne     @taken
        inc     count
        bne     @wait
        inc     count+1
        bne     @wait
        sei
        jmp     fail
@taken: sei
        ; least <= count <= most
        ldy     #1
        lda     count
        cmp     (step),y
        iny
        lda     count+1
        sbc     (step),y
        jcc     fail
        iny
        lda     (step),y
        cmp     count
        iny
        lda     (step),y
        sbc     count+1
        jcc     fail
        ; 6 + 3n bytes
        iny
        lda     (step),y
        sta     bound
        asl     a
        adc     bound
        adc     #6
        jmp     advance

irq:
        pha
        txa
        pha
        tya
        pha
        inc     interrupts
        lda     #$8D
        sta     access
        ldy     #0
        lda     (acks),y
        tax
        beq     @done
@ack:   iny
        lda     (acks),y
        sta     access+1
        iny
        lda     (acks),y
        sta     access+2
        iny
        lda     (acks),y
        sty     bound
        jsr     access
        ldy     bound
        dex
        bne     @ack
@done:  pla
        tay
        pla
        tax
        pla
nmi:    rti

; 0: every step held. The picture: nametable 0 filled with 4x4 blocks of
; tiles 0 to 3, each a solid colour, in diagonal bands, framed by tile 0:
; some emulators leave the first and last rows and columns black.
pass:
        lda     #$AA
        sta     result
        jsr     palette_address
        ldx     #0
@palette:
        lda     colours,x
        sta     PPUDATA
        inx
        cpx     #4
        bne     @palette
        bit     PPUSTATUS
        lda     #$20
        sta     PPUADDR
        lda     #$00
        sta     PPUADDR
        ldy     #0              ; row
@row:   ldx     #0              ; column
@tile:  txa
        beq     @put            ; tile 0 in the first column,
        cpx     #31
        beq     @blank          ; the last
        cpy     #29
        beq     @blank          ; the last row
        tya
        beq     @put            ; and the first
        lsr     a
        lsr     a
        sta     bound
        txa
        lsr     a
        lsr     a
        clc
        adc     bound
        and     #3
        .byte   $2C             ; BIT abs: over the LDA
@blank: lda     #0
@put:   sta     PPUDATA
        inx
        cpx     #32
        bne     @tile
        iny
        cpy     #30
        bne     @row
        lda     #$00            ; the attributes: palette 0 everywhere
        ldx     #64
@attribute:
        sta     PPUDATA
        dex
        bne     @attribute
        bit     PPUSTATUS
        lda     #$00
        sta     PPUADDR
        sta     PPUADDR
        sta     $2005
        sta     $2005
@vblank:
        bit     PPUSTATUS
        bpl     @vblank
        lda     #$08            ; the background from pattern table 0
        sta     PPUCTRL
        lda     #$0A            ; the background, its left column too
        sta     PPUMASK
@stop:  jmp     @stop

.rodata
colours:
        .byte   $0F, $30, $2A, $12      ; black, white, green, blue

; The four tiles: solid colours 0 to 3.
tiles:
        .res    16, $00
        .res    8, $FF
        .res    8, $00
        .res    8, $00
        .res    8, $FF
        .res    16, $FF

steps:
        .include "steps.inc"

.segment "VECTORS"
        .word   nmi, reset, irq
