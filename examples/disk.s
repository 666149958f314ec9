; disk: the example disk set. One side of a Famicom Disk System disk in the
; block layout a drive reads: block 1 (the disk's information), block 2 (the
; count of files), then for each file a block 3 (its header) and a block 4
; (its bytes). The files are made up: a short program that waits, and the
; vectors that point into it. trellim reads every block of the side, which
; is all this set is for; no console has run it. Assembled with ca65 and
; linked with ld65 from Debian's cc65 (examples/assemble), it gives disk.dka.

.segment "SIDE"

; Block 1: the disk's information, 56 bytes.
        .byte   $01, "*NINTENDO-HVC*"
        .byte   $00                     ; licensee: none
        .byte   "TRL"                   ; game code
        .byte   " "                     ; a normal disk
        .byte   $00                     ; version 0
        .byte   $00                     ; side A
        .byte   $00                     ; the first disk
        .byte   $00, $00                ; disk type, unknown
        .byte   $01                     ; files with an ID up to 1 load at boot
        .byte   $FF, $FF, $FF, $FF, $FF
        .byte   $26, $12, $13           ; made: Heisei 26 (2014) in BCD, December 13
        .byte   $49                     ; country: Japan
        .byte   $61, $00, $00, $02, $00, $00, $00, $00, $00
        .byte   $26, $12, $13           ; written: the same day
        .byte   $00, $80, $00, $00, $07
        .byte   $00, $00, $00, $00      ; rewritten 0 times, side A, a yellow disk, version 0

; Block 2: the count of files.
        .byte   $02, 2

; File 0: the program, loaded at $6000.
        .byte   $03, 0, 0, "MAIN    "
        .word   $6000, main_end - main
        .byte   $00                     ; program data
        .byte   $04
main:
        sei
wait:   jmp     $6001                   ; the loop at wait, as loaded
main_end:

; File 1: the vectors at $DFF6: NMI three times, reset, IRQ.
        .byte   $03, 1, 1, "VECTORS "
        .word   $DFF6, vectors_end - vectors
        .byte   $00
        .byte   $04
vectors:
        .word   $6001, $6001, $6001, $6000, $6001
vectors_end:
