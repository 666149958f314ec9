"""The iNES mapper number of each board of the cartridge list: MAME's slot
name, and where that does not decide it the pcb or the wiring features.
Each row rests on the board's documentation (NESdev wiki pages on the board
and on its iNES mapper); a board missing here gets no number: nothing is
guessed."""


def vrc4(features):
    """Konami VRC4: pins 3 and 4 take two CPU address lines, and which two
    tells the variant (NESdev wiki, "VRC2 and VRC4", "VRC2 pinout")."""
    return {
        ("PRG A2", "PRG A1"): 21,  # VRC4a, PCB 352398
        ("PRG A7", "PRG A6"): 21,  # VRC4c, PCB 352889
        ("PRG A3", "PRG A2"): 23,  # VRC4e, PCB 352396
        ("PRG A1", "PRG A0"): 23,  # VRC4f
        ("PRG A0", "PRG A1"): 25,  # VRC4b, PCB 351406
        ("PRG A2", "PRG A3"): 25,  # VRC4d, PCB 352400
    }.get((features.get("vrc4-pin3"), features.get("vrc4-pin4")))


def vrc2(features):
    """Konami VRC2: VRC2b has CPU A1 on pin 3 and A0 on pin 4; VRC2a and
    VRC2c swap them, and VRC2a leaves pin 21 (CHR A10) unconnected, which
    halves its CHR banks (NESdev wiki, "VRC2 and VRC4")."""
    lines = (features.get("vrc2-pin3"), features.get("vrc2-pin4"))
    if lines == ("PRG A1", "PRG A0"):
        return 23  # VRC2b
    if lines == ("PRG A0", "PRG A1"):
        return 22 if features.get("vrc2-pin21") == "NC" else 25  # VRC2a, VRC2c
    return None


def vrc6(features):
    """Konami VRC6: VRC6a (351951) has A0 and A1 as wired, VRC6b (351949A)
    swaps them (NESdev wiki, "VRC6")."""
    return {("PRG A1", "PRG A0"): 24, ("PRG A0", "PRG A1"): 26}.get(
        (features.get("vrc6-pin9"), features.get("vrc6-pin10")))


def namco_108(features):
    """Namco 108 family: most boards are DxROM, mapper 206; 3433 and 3443
    wire PPU A12 to CHR A16 (88); 3453 adds one-screen mirroring (154)
    (NESdev wiki, "DxROM", "INES Mapper 154")."""
    return {"NAMCOT-3433": 88, "NAMCOT-3443": 88, "NAMCOT-3453": 154}.get(
        features.get("pcb"), 206)


def mirroring_control(with_control, fixed):
    """Boards made with and without a mapper-controlled nametable, told by
    the list's mirroring feature."""
    return lambda features: (with_control if features.get("mirroring") == "pcb_controlled"
                             else fixed)


def cnrom(features):
    """CNROM: boards that enable CHR ROM through diodes on CHR pins 26 and
    27, a copy protection, are mapper 185 (NESdev wiki, "INES Mapper 185")."""
    return 185 if "chr-pin26" in features or "chr-pin27" in features else 3


def x1_005(features):
    """Taito X1-005: the board that drives CIRAM A10 from pin 17 instead of
    CHR A17 (Fudou Myouou Den) is mapper 207 (NESdev wiki, "INES Mapper 207")."""
    return 207 if features.get("x1-pin17") == "CIRAM A10" else 80


# Slot name: the mapper number, or a function of the features that gives it.
BOARDS = {
    "nrom": 0,            # NROM and its Famicom kin (RROM, SROM, STROM): no mapper
    "hvc_basic": 0,       # Family BASIC: NROM with PRG RAM
    "sxrom": 1,           # MMC1 boards SxROM
    "sorom": 1,           # MMC1, SOROM
    "szrom": 1,           # MMC1, SZROM
    "uxrom": 2,           # UxROM, 74HC161 and 74HC32
    "cnrom": cnrom,       # CNROM (3), or with CHR enable diodes (185)
    "bandai_pt554": 3,    # Bandai PT-554: CNROM with a speech chip
    "txrom": 4,           # MMC3 boards TxROM
    "hkrom": 4,           # MMC6, HKROM: iNES gives it MMC3's number
    "exrom": 5,           # MMC5 boards ExROM
    "axrom": 7,           # AxROM, one-screen mirroring
    "pxrom": 9,           # MMC2, PxROM
    "fxrom": 10,          # MMC4, FxROM
    "discrete_74x377": 11,  # Color Dreams and NINA-07 (74LS377)
    "cprom": 13,          # CPROM, CHR RAM banking
    "fcg": 16,            # Bandai FCG-1/2
    "lz93d50": 16,        # Bandai LZ93D50, no EEPROM
    "lz93d50_ep2": 16,    # Bandai LZ93D50 with a 24C02 EEPROM
    "ss88006": 18,        # Jaleco SS88006
    "namcot_163": 19,     # Namco 129/163
    "vrc4": vrc4,         # Konami VRC4 (21, 23, 25)
    "vrc2": vrc2,         # Konami VRC2 (22, 23, 25)
    "vrc6": vrc6,         # Konami VRC6 (24, 26)
    "unrom512": 30,       # UNROM 512 (homebrew)
    "g101": 32,           # Irem G-101
    "tc0190fmc": 33,      # Taito TC0190FMC
    "tc0350fmr": 33,      # Taito TC0350FMR, TC0190FMC's predecessor
    "bnrom": 34,          # BNROM
    "nina001": 34,        # AVE NINA-001, also mapper 34
    "txc_strikew": 36,    # TXC 01-22000-400 (Strike Wolf)
    "pal_zz": 37,         # PAL-ZZ (Super Mario Bros. + Tetris + Nintendo World Cup)
    "bitcorp_dis": 38,    # Bit Corp 74*161/138 (Crime Busters)
    "smb2ja": 40,         # SMB2J pirate, BTL-SMB2A
    "caltron6in1": 41,    # Caltron 6-in-1
    "bmc_hik8in1": 45,    # Super HIK 8-in-1 MMC3 multicarts
    "tc0190fmcp": 48,     # Taito TC0190FMC with PAL16R4 (IRQ)
    "smb2jb": 50,         # SMB2J pirate, BTL-SMB2B
    "nes_qj": 47,         # NES-QJ (Super Spike V'Ball + Nintendo World Cup)
    "mmalee2": 55,        # Mario 1 Malee 2 pirate
    "bmc_gka": 57,        # GK multicarts, board A
    "bmc_gkb": 58,        # GK multicarts, board B
    "tengen_800032": 64,  # Tengen RAMBO-1
    "h3001": 65,          # Irem H3001
    "gxrom": 66,          # GxROM and MHROM
    "sunsoft3": 67,       # Sunsoft-3
    "sunsoft4": 68,       # Sunsoft-4 (also Tengen 800042)
    "sunsoft_dcs": 68,    # Sunsoft-4 with the Nantettatte!! Baseball subcartridge
    "sunsoft_fme7": 69,   # Sunsoft FME-7
    "sunsoft5a": 69,      # Sunsoft 5A, FME-7 compatible
    "sunsoft5b": 69,      # Sunsoft 5B, FME-7 with sound
    "discrete_74x161": mirroring_control(152, 70),  # Bandai/Taito 74*161/161/32
    "bf9093": 71,         # Camerica BF9093 and kin
    "jf17": 72,           # Jaleco JF-17
    "jf17pcm": 72,        # Jaleco JF-17 with speech
    "vrc3": 73,           # Konami VRC3
    "waixing_a": 74,      # Waixing MMC3 clone with 2 KiB CHR RAM
    "vrc1": 75,           # Konami VRC1 (also Jaleco JF-20, JF-22)
    "namcot_3446": 76,    # Namco 3446
    "lrog017": 77,        # Irem LROG017 (Napoleon Senki)
    "jf16": 78,           # Jaleco JF-16
    "holydivr": 78,       # Irem Holy Diver board
    "nina006": 79,        # AVE NINA-03/06 and their Sachen clones
    "x1_005": x1_005,     # Taito X1-005 (80), alternative wiring (207)
    "x1_017": 82,         # Taito X1-017
    "vrc7": 85,           # Konami VRC7 (either wiring of its address lines)
    "jf13": 86,           # Jaleco JF-13
    "discrete_74x139": 87,  # Jaleco JF-05 to JF-10, Konami and Taito 74*139/74
    "namcot_3433": namco_108,  # Namco 108 family (206, 88, 154)
    "sunsoft2": mirroring_control(89, 93),  # Sunsoft-2 on Sunsoft-3 (89) or 3R (93)
    "jyc_a": 90,          # J.Y. Company, extended nametables off
    "jf19": 92,           # Jaleco JF-19/21
    "jf19pcm": 92,        # Jaleco JF-19 with speech
    "un1rom": 94,         # UN1ROM (Senjou no Ookami)
    "namcot_3425": 95,    # Namco 3425, CHR A15 drives CIRAM A10
    "oekakids": 96,       # Bandai Oeka Kids
    "tam_s1": 97,         # Irem TAM-S1
    "goldenfive": 104,    # Camerica Golden Five
    "nes_event": 105,     # NES-EVENT (Nintendo World Championships 1990)
    "ntdec_asder": 112,   # NTDEC Asder
    "hes": 113,           # HES NTD-8
    "sg_lionk": 114,      # SuperGame / Hosenkan MMC3 clone
    "kasing": 115,        # Kasheng MMC3 clone with an outer bank register
    "somari": 116,        # SOMARI-P (Someri Team SL-12)
    "futuremedia": 117,   # Future Media
    "txsrom": 118,        # MMC3 with CHR A17 driving CIRAM A10
    "tqrom": 119,         # MMC3 with CHR ROM and RAM
    "kay": 121,           # Kay Panda Prince
    "txc_22211": 132,     # TXC 22211A
    "sa72008": 133,       # Sachen SA72008
    "s8259d": 137,        # Sachen 8259D
    "s8259b": 138,        # Sachen 8259B
    "s8259c": 139,        # Sachen 8259C
    "jf11": 140,          # Jaleco JF-11/14
    "s8259a": 141,        # Sachen 8259A
    "tca01": 143,         # Sachen TCA01
    "agci_50282": 144,    # AGCI 50282 (Death Race)
    "sa72007": 145,       # Sachen SA72007
    "tcu01": 147,         # Sachen TC-U01
    "sa0037": 148,        # Sachen SA-0037 (also Tengen 800008)
    "sa0036": 149,        # Sachen SA-0036
    "s74x374": 150,       # Sachen 74LS374N
    "fjump2": 153,        # Bandai LZ93D50 with 8 KiB WRAM
    "daou_306": 156,      # Daou 306
    "datach": 157,        # Bandai Datach Joint ROM System
    "tengen_800037": 158,  # Tengen 800037
    "lz93d50_ep1": 159,   # Bandai LZ93D50 with a 24C01 EEPROM
    "nanjing": 163,       # Nanjing
    "waixing_ffv": 164,   # Waixing FFV
    "waixing_sh2": 165,   # Waixing SH2
    "racermate": 168,     # Racermate Challenge II
    "fk23c": 176,         # BMC-FK23C
    "fk23ca": 176,        # BMC-FK23CA
    "hengg_xhzs": 176,    # Henggedianzi XJZB (the list's own notes give 176)
    "waixing_sgzlz": 178,  # Waixing San Guo Zhong Lie Zhuan
    "unrom_cc": 180,      # UNROM with a 74HC08 (Crazy Climber)
    "sunsoft1": 184,      # Sunsoft-1
    "kof96": 187,         # King of Fighters 96 pirate
    "karastudio": 188,    # Bandai Karaoke Studio
    "txc_tw": 189,        # TXC Thunder Warrior
    "waixing_b": 191,     # Waixing MMC3 clone, board B
    "waixing_c": 192,     # Waixing MMC3 clone, board C
    "ntdec_fh": 193,      # NTDEC TC-112
    "waixing_d": 194,     # Waixing MMC3 clone, board D
    "waixing_e": 195,     # Waixing MMC3 clone, board E
    "waixing_g": 199,     # Waixing MMC3 clone, board G
    "jyc_c": 209,         # J.Y. Company, extended nametables selectable
    "namcot_175": 210,    # Namco 175
    "namcot_340": 210,    # Namco 340
    "jyc_b": 211,         # J.Y. Company, extended nametables always on
    "8237": 215,          # UNL-8237
    "sg_boog": 215,       # SuperGame Boogerman, the 8237's predecessor
    "bmc_1200in1": 227,   # 1200-in-1
    "action52": 228,      # Active Enterprises Action 52
    "bf9096": 232,        # Camerica BF9096 (Quattro)
    "bf9096a": 232,       # Camerica BF9096, the other wiring
    "maxi15": 234,        # AVE Maxi 15
    "cne_shlz": 240,      # C&E Sheng Huo Lie Zhuan
    "txc_commandos": 241,  # TXC MXMDHTWO (Fan Kong Jing Ying and study cartridges)
    "waixing_wxzs": 242,  # Waixing Zhan Shi
    "s74x374a": 243,      # Sachen 74LS374N, board A
    "cne_decathl": 244,   # C&E Decathlon
    "waixing_h": 245,     # Waixing MMC3 clone, board H
    "cne_fsb": 246,       # C&E Feng Shen Bang
    "waixing_sec": 249,   # Waixing security board
    "waixing_sgz": 252,   # Waixing San Guo Zhi
    # Boards that the NESdev wiki's mapper pages number, each with the page
    # it rests on; numbers above 255 only a NES 2.0 header holds.
    "jf23": 18,  # Jaleco JF-23 (SS88006); NESdev wiki, "INES Mapper 018"
    "jf24": 18,  # Jaleco JF-24 (SS88006); NESdev wiki, "INES Mapper 018"
    "jf29": 18,  # Jaleco JF-29 (SS88006); NESdev wiki, "INES Mapper 018"
    "jf33": 18,  # Jaleco JF-33 (SS88006); NESdev wiki, "INES Mapper 018"
    "cc21": 27,  # UNL-CC-21; NESdev wiki, "INES Mapper 027"
    "action53": 28,  # Action 53; NESdev wiki, "INES Mapper 028"
    "cufrom": 29,  # Sealie Computing CUFROM; NESdev wiki, "INES Mapper 029"
    "2a03pur": 31,  # 2A03 Puritans (NSF player board); NESdev wiki, "INES Mapper 031"
    "sc127": 35,  # UNL-SC-127; NESdev wiki, "INES Mapper 035"
    "studyngame": 39,  # Study & Game 32-in-1; NESdev wiki, "INES Mapper 039"
    "asnicol": 42,  # FDS conversion (Ai Senshi Nicol); NESdev wiki, "INES Mapper 042"
    "mariobaby": 42,  # FDS conversion (Mario Baby); NESdev wiki, "INES Mapper 042"
    "bmc_sbig7in1": 44,  # Super Big 7-in-1; NESdev wiki, "INES Mapper 044"
    "rumblestation": 46,  # Rumble Station 15-in-1; NESdev wiki, "INES Mapper 046"
    "bmc_hik4in1": 49,  # Super HiK 4-in-1; NESdev wiki, "INES Mapper 049"
    "bmc_ball11": 51,  # 11-in-1 Ball Games; NESdev wiki, "INES Mapper 051"
    "svision16": 53,  # Supervision 16-in-1; NESdev wiki, "INES Mapper 053"
    "ks202": 56,  # Kaiser KS202 (SMB3 pirate); NESdev wiki, "INES Mapper 056"
    "bmc_vt5201": 59,  # BMC-T3H53 / D1038 multicarts; NESdev wiki, "INES Mapper 059"
    "bmc_reset4": 60,  # reset-based NROM-128 4-in-1; NESdev wiki, "INES Mapper 060"
    "tf9in1": 61,  # RCM Tetris Family 9-in-1; NESdev wiki, "INES Mapper 061"
    "bmc_s700": 62,  # Super 700-in-1; NESdev wiki, "INES Mapper 062"
    "unl_2708": 103,  # BTL-2708 (Doki Doki Panic FDS conversion); NESdev wiki, "INES Mapper 103"
    "smb3pirate": 106,  # BTL-SMB3 pirate; NESdev wiki, "INES Mapper 106"
    "magicseries": 107,  # Magic Series; NESdev wiki, "INES Mapper 107"
    "tobidase": 120,  # Tobidase Daisakusen FDS conversion; NESdev wiki, "INES Mapper 120"
    "h2288": 123,  # UNL-H2288; NESdev wiki, "INES Mapper 123"
    "unl_lh32": 125,  # UNL-LH32 (Monty no Doki Doki Daisassou FDS conversion); NESdev wiki, "INES Mapper 125"
    "pjoy84": 126,  # Power Joy 84-in-1; NESdev wiki, "INES Mapper 126"
    "family4646": 134,  # Family 4646 multicarts; NESdev wiki, "INES Mapper 134"
    "tcu02": 136,  # Sachen SA-002 / TC-U02; NESdev wiki, "INES Mapper 136"
    "ks7032": 142,  # Kaiser KS7032; NESdev wiki, "INES Mapper 142"
    "fs304": 162,  # Waixing FS304; NESdev wiki, "INES Mapper 162"
    "subor1": 166,  # Subor board 1; NESdev wiki, "INES Mapper 166"
    "subor0": 167,  # Subor board 0; NESdev wiki, "INES Mapper 167"
    "ks7058": 171,  # Kaiser KS7058; NESdev wiki, "INES Mapper 171"
    "txc_dumarc": 172,  # TXC 22211-B (Du Ma Racing); NESdev wiki, "INES Mapper 172"
    "ks7022": 175,  # Kaiser KS7022; NESdev wiki, "INES Mapper 175"
    "s24in1c03": 176,  # Super 24-in-1 SC-03 (FK23C kin); NESdev wiki, "INES Mapper 176"
    "sgpipe": 183,  # Shui Guan Pipe (Gimmick! pirate); NESdev wiki, "INES Mapper 183"
    "fukutake": 186,  # Fukutake Study Box; NESdev wiki, "INES Mapper 186"
    "sbros11": 196,  # BTL-SUPERBROS11 (MMC3 with address lines swapped); NESdev wiki, "INES Mapper 196"
    "sfight3": 197,  # Super Fighter III (MMC3 clone); NESdev wiki, "INES Mapper 197"
    "waixing_f": 198,  # Waixing F (MMC3 clone with 4 KiB WRAM); NESdev wiki, "INES Mapper 198"
    "gouder": 208,  # Gouder (Street Fighter IV pirate); NESdev wiki, "INES Mapper 208"
    "bmc_hik300": 212,  # Super HiK 300-in-1; NESdev wiki, "INES Mapper 212"
    "sgun20in1": 214,  # Supergun 20-in-1; NESdev wiki, "INES Mapper 214"
    "gs2015": 216,  # RCM GS-2015; NESdev wiki, "INES Mapper 216"
    "a9746": 219,  # UNL-A9746; NESdev wiki, "INES Mapper 219"
    "n625092": 221,  # NTDEC N625092; NESdev wiki, "INES Mapper 221"
    "btl_dninja": 222,  # BTL-DRAGONNINJA; NESdev wiki, "INES Mapper 222"
    "bmc_72in1": 225,  # ET-4310 / 72-in-1; NESdev wiki, "INES Mapper 225"
    "bmc_76in1": 226,  # 76-in-1 and Super 42-in-1; NESdev wiki, "INES Mapper 226"
    "bmc_31in1": 229,  # 31-in-1; NESdev wiki, "INES Mapper 229"
    "bmc_22games": 230,  # 22-in-1 (reset based); NESdev wiki, "INES Mapper 230"
    "bmc_20in1": 231,  # 20-in-1; NESdev wiki, "INES Mapper 231"
    "bmc_reset42": 233,  # 42-in-1 (reset switch); NESdev wiki, "INES Mapper 233"
    "bmc_70in1": 236,  # 70-in-1; NESdev wiki, "INES Mapper 236"
    "bmc_800in1": 236,  # 800-in-1 (70-in-1 board); NESdev wiki, "INES Mapper 236"
    "unl_6035052": 238,  # UNL-603-5052; NESdev wiki, "INES Mapper 238"
    "waixing_dq8": 242,  # Waixing Dragon Quest VIII; NESdev wiki, "INES Mapper 242"
    "nitra": 250,  # Nitra (MMC3 clone); NESdev wiki, "INES Mapper 250"
    "pikay2k": 254,  # BTL-PIKACHUY2K; NESdev wiki, "INES Mapper 254"
    "jy830623c": 91,  # J.Y. Company JY830623C (submapper 1); NESdev wiki, "INES Mapper 091"
    "8237a": 215,  # UNL-8237A (submapper 1); NESdev wiki, "INES Mapper 215"
    "onebus": 256,  # UNL-OneBus (VT02); NESdev wiki, "NES 2.0 Mapper 256"
    "unl_158b": 258,  # UNL-158B; NESdev wiki, "NES 2.0 Mapper 258"
    "bmc_f15": 259,  # BMC-F-15; NESdev wiki, "NES 2.0 Mapper 259"
    "bmc_810544c": 261,  # BMC-810544-C-A1; NESdev wiki, "NES 2.0 Mapper 261"
    "sachen_shero": 262,  # Sachen Street Heroes (UNL-SHERO); NESdev wiki, "NES 2.0 Mapper 262"
    "kof97": 263,  # UNL-KOF97; NESdev wiki, "NES 2.0 Mapper 263"
    "yoko": 264,  # UNL-YOKO; NESdev wiki, "NES 2.0 Mapper 264"
    "t262": 265,  # BMC-T-262; NESdev wiki, "NES 2.0 Mapper 265"
    "unl_cfight": 266,  # UNL-CITYFIGHT; NESdev wiki, "NES 2.0 Mapper 266"
    "smd133": 268,  # COOLBOY / MINDKIDS (SMD132, SMD133); NESdev wiki, "NES 2.0 Mapper 268"
    "gs2004": 283,  # BMC-GS-2004; NESdev wiki, "NES 2.0 Mapper 283"
    "gs2013": 283,  # BMC-GS-2013; NESdev wiki, "NES 2.0 Mapper 283"
    "a65as": 285,  # BMC-A65AS; NESdev wiki, "NES 2.0 Mapper 285"
    "benshieng": 286,  # Benshieng BS-5; NESdev wiki, "NES 2.0 Mapper 286"
    "bmc_411120c": 287,  # BMC-411120-C and K-3088; NESdev wiki, "NES 2.0 Mapper 287"
    "bmc_60311c": 289,  # BMC-60311C; NESdev wiki, "NES 2.0 Mapper 289"
    "ntd03": 290,  # BMC-NTD-03; NESdev wiki, "NES 2.0 Mapper 290"
    "bmw8544": 292,  # UNL-BMW8544; NESdev wiki, "NES 2.0 Mapper 292"
    "tf1201": 298,  # UNL-TF1201; NESdev wiki, "NES 2.0 Mapper 298"
    "bmc_11160": 299,  # BMC-11160; NESdev wiki, "NES 2.0 Mapper 299"
    "bmc_190in1": 300,  # BMC-190IN1; NESdev wiki, "NES 2.0 Mapper 300"
    "bmc_8157": 301,  # BMC-8157; NESdev wiki, "NES 2.0 Mapper 301"
    "ks7057": 302,  # Kaiser KS7057; NESdev wiki, "NES 2.0 Mapper 302"
    "ks7017": 303,  # Kaiser KS7017; NESdev wiki, "NES 2.0 Mapper 303"
    "09034a": 304,  # UNL-SMB2J (09-034A); NESdev wiki, "NES 2.0 Mapper 304"
    "ks7031": 305,  # Kaiser KS7031; NESdev wiki, "NES 2.0 Mapper 305"
    "ks7016": 306,  # Kaiser KS7016; NESdev wiki, "NES 2.0 Mapper 306"
    "ks7037": 307,  # Kaiser KS7037; NESdev wiki, "NES 2.0 Mapper 307"
    "ks7013b": 312,  # Kaiser KS7013B; NESdev wiki, "NES 2.0 Mapper 312"
    "resettxrom": 313,  # reset-based MMC3 multicarts; NESdev wiki, "NES 2.0 Mapper 313"
    "bmc_hp898f": 319,  # BMC-HP898F; NESdev wiki, "NES 2.0 Mapper 319"
    "unl_malisb": 325,  # UNL-MALISB; NESdev wiki, "NES 2.0 Mapper 325"
    "rt01": 328,  # UNL-RT-01; NESdev wiki, "NES 2.0 Mapper 328"
    "edu2k": 329,  # UNL-EDU2000; NESdev wiki, "NES 2.0 Mapper 329"
    "bmc_12in1": 331,  # BMC-12-IN-1; NESdev wiki, "NES 2.0 Mapper 331"
    "bmc_ws": 332,  # BMC-WS; NESdev wiki, "NES 2.0 Mapper 332"
    "ks7012": 346,  # Kaiser KS7012; NESdev wiki, "NES 2.0 Mapper 346"
    "ks7030": 347,  # Kaiser KS7030; NESdev wiki, "NES 2.0 Mapper 347"
    "bmc_830118c": 348,  # BMC-830118C; NESdev wiki, "NES 2.0 Mapper 348"
    "bmc_g146": 349,  # BMC-G-146; NESdev wiki, "NES 2.0 Mapper 349"
    "bmc_gn45": 366,  # BMC-GN-45; NESdev wiki, "NES 2.0 Mapper 366"
    "yung08": 368,  # YUNG-08; NESdev wiki, "NES 2.0 Mapper 368"
    "resetsxrom": 374,  # reset-based MMC1 multicarts; NESdev wiki, "NES 2.0 Mapper 374"
    "sa9602b": 513,  # UNL-SA-9602B; NESdev wiki, "NES 2.0 Mapper 513"
    "unl_eh8813a": 519,  # UNL-EH8813A; NESdev wiki, "NES 2.0 Mapper 519"
    "dreamtech01": 521,  # DREAMTECH01; NESdev wiki, "NES 2.0 Mapper 521"
    "unl_lh10": 522,  # UNL-LH10; NESdev wiki, "NES 2.0 Mapper 522"
    "btl_900218": 524,  # BTL-900218; NESdev wiki, "NES 2.0 Mapper 524"
    "ax5705": 530,  # UNL-AX5705; NESdev wiki, "NES 2.0 Mapper 530"
    "nes_event2": 555,  # Nintendo Campus Challenge 1991; NESdev wiki, "NES 2.0 Mapper 555"
    # More boards that the wiki's mapper pages number, by the board or the
    # games each page names.
    "dbz5": 12,  # Rex Soft DBZ5 (Dragon Ball Z 5 pirate); NESdev wiki, "INES Mapper 012"
    "sl1632": 14,  # Rex Soft SL1632; NESdev wiki, "INES Mapper 014", "UNIF to NES 2.0 Mapping"
    "bmc_k1029": 15,  # K-1029 / K-1030P multicarts; NESdev wiki, "INES Mapper 015"
    "unl_ac08": 42,  # UNL-AC08 (Green Beret FDS conversion); NESdev wiki, "UNIF to NES 2.0 Mapping"
    "smb2j": 43,  # BTL-SMB2J (SMB2J FDS conversion, LF36); NESdev wiki, "INES Mapper 043"
    "bmc_gold7in1": 52,  # BMC-GOLD-7IN1 (Mario Party 7-in-1 kin); NESdev wiki, "INES Mapper 052"
    "bmc_th22913": 63,  # TH2291-3 (Powerful 250/255-in-1); NESdev wiki, "INES Mapper 063"
    "waixing_a1": 74,  # Waixing A with CHR-RAM banks 8 and 9 (Ji Jia Zhan Shi, Jia A Fung Yun); NESdev wiki, "INES Mapper 074"
    "cony": 83,  # Cony/Yoko (UNL-CONY); NESdev wiki, "INES Mapper 083"
    "cony1k": 83,  # Cony/Yoko with 1 KiB CHR banks; NESdev wiki, "INES Mapper 083"
    "unl_lh28_lh54": 108,  # LH28 and LH54 FDS conversions; NESdev wiki, "INES Mapper 108"
    "unl_dh08": 108,  # DH-08 (Bubble Bobble FDS conversion); NESdev wiki, "INES Mapper 108"
    "unl_le05": 108,  # LE05 (ProWres FDS conversion); NESdev wiki, "INES Mapper 108"
    "unl_lh31": 108,  # LH31 (Bubble Bobble FDS conversion); NESdev wiki, "INES Mapper 108"
    "ninjaryu": 111,  # Ninja Ryukenden (China), the MMC1 variant with CHR-ROM; NESdev wiki, "INES Mapper 111"
    "huang2": 116,  # Huang-2 (AV Kyuukyoku Mahjong 2), the SOMARI-P kin; NESdev wiki, "INES Mapper 116"
    "sa009": 160,  # Sachen SA-009; NESdev wiki, "INES Mapper 160"
    "txc_mjblock": 173,  # TXC 22211-C (Mahjong Block); NESdev wiki, "INES Mapper 173"
    "bmc_2751": 174,  # NTDEC 5-in-1 (2751); NESdev wiki, "INES Mapper 174"
    "xiaozy": 176,  # UNL-XZY (Xiao Zhuan Yuan, 8025 chipset); NESdev wiki, "INES Mapper 176"
    "hengg_srich": 177,  # Henggedianzi (Shen Hua Jian Yun and kin); NESdev wiki, "INES Mapper 177"
    "zemina": 190,  # Zemina (Magic Kid GooGoo); NESdev wiki, "INES Mapper 190"
    "fs6": 196,  # UNL-FS6 (Fight Street VI, MMC3 with swapped lines); NESdev wiki, "INES Mapper 196"
    "waixing_f1": 199,  # Waixing FS309 (Chengjisihan, Tom Sawyer, Fengse Huanxiang); NESdev wiki, "INES Mapper 199"
    "bmc_36in1": 200,  # BMC-36IN1; NESdev wiki, "INES Mapper 200"
    "bmc_21in1": 201,  # BMC-21IN1 and NOVELDIAMOND9999999IN1; NESdev wiki, "INES Mapper 201"
    "bmc_150in1": 202,  # BMC-150IN1; NESdev wiki, "INES Mapper 202"
    "bmc_35in1": 203,  # BMC-35IN1; NESdev wiki, "INES Mapper 203"
    "bmc_64in1": 204,  # BMC-64IN1; NESdev wiki, "INES Mapper 204"
    "bmc_15in1": 205,  # BMC-15IN1 (JC-016-2); NESdev wiki, "INES Mapper 205"
    "bmc_500in1": 217,  # 500-in-1 multicarts; NESdev wiki, "INES Mapper 217"
    "unl_43272": 227,  # UNL-43272; NESdev wiki, "UNIF to NES 2.0 Mapping"
    "bmc_gold260": 235,  # Golden Game 150/260-in-1; NESdev wiki, "INES Mapper 235"
    "waixing_h1": 245,  # Waixing F003 (the H board); NESdev wiki, "INES Mapper 245"
    "hengg_shjy3": 253,  # Henggedianzi SHJY3 (VRC4 clone); NESdev wiki, "INES Mapper 253"
    "unl_dance": 256,  # UNL-DANCE (OneBus); NESdev wiki, "UNIF to NES 2.0 Mapping"
    "pec586": 257,  # PEC-586; NESdev wiki, "UNIF to NES 2.0 Mapping"
    "bmc_el86xc": lambda features: {"EL860947C": 377, "EL861121C": 267}.get(
        features.get("pcb")),  # NESdev wiki, "NES 2.0 Mapper 267", "NES 2.0 Mapper 377"
    "bmc_80013b": 274,  # BMC-80013-B; NESdev wiki, "NES 2.0 Mapper 274"
    "bmc_gkcxin1": 288,  # BMC-GKCXIN1; NESdev wiki, "NES 2.0 Mapper 288"
    "nt639": 291,  # NT-639 2-in-1; NESdev wiki, "NES 2.0 Mapper 291"
    "txc_22110": 297,  # TXC 22110 (2-in-1 Uzi Lightgun); NESdev wiki, "NES 2.0 Mapper 297"
    "th21311": 308,  # UNL-TH2131-1 (Batman pirate); NESdev wiki, "NES 2.0 Mapper 308"
    "unl_lh51": 309,  # UNL-LH51 (Ai Senshi Nicol FDS conversion); NESdev wiki, "NES 2.0 Mapper 309"
    "bmc_64y2k": 314,  # BMC-64IN1NOREPEAT; NESdev wiki, "NES 2.0 Mapper 314"
    "bmc_830425c": 320,  # BMC-830425C-4391T; NESdev wiki, "NES 2.0 Mapper 320"
    "bmc_k3033": 322,  # BMC-K-3033; NESdev wiki, "NES 2.0 Mapper 322"
    "btl_contraj": 326,  # Contra (Japan) bootleg; NESdev wiki, "NES 2.0 Mapper 326"
    "l001": 330,  # Sangokushi II bootleg (L-001); NESdev wiki, "NES 2.0 Mapper 330"
    "bmc_8in1": 333,  # BMC-8-IN-1 and NEWSTAR-GRM070-8IN1; NESdev wiki, "NES 2.0 Mapper 333"
    "bmc_5in1": 334,  # 1993 5-in-1 multicart; NESdev wiki, "NES 2.0 Mapper 334"
    "bmc_ctc09": 335,  # BMC-CTC-09; NESdev wiki, "NES 2.0 Mapper 335"
    "bmc_k3046": 336,  # BMC-K-3046; NESdev wiki, "NES 2.0 Mapper 336"
    "bmc_ctc12in1": 337,  # BMC-CTC-12IN1; NESdev wiki, "NES 2.0 Mapper 337"
    "bmc_sa005a": 338,  # BMC-SA005-A; NESdev wiki, "NES 2.0 Mapper 338"
    "bmc_k3006": 339,  # BMC-K-3006; NESdev wiki, "NES 2.0 Mapper 339"
    "bmc_k3036": 340,  # BMC-K-3036; NESdev wiki, "NES 2.0 Mapper 340"
    "bmc_tj03": 341,  # BMC-TJ-03; NESdev wiki, "NES 2.0 Mapper 341"
    "bmc_l6in1": 345,  # BMC-L6IN1; NESdev wiki, "NES 2.0 Mapper 345"
    "bmc_891227": 350,  # BMC-891227; NESdev wiki, "NES 2.0 Mapper 350"
    "tech9in1": 351,  # Techline 9-in-1; NESdev wiki, "NES 2.0 Mapper 351"
    "ks106c": 352,  # Kaiser KS106C 4-in-1; NESdev wiki, "NES 2.0 Mapper 352"
    "bmc_810305c": 353,  # 81-03-05-C (Super Mario Family); NESdev wiki, "NES 2.0 Mapper 353"
    "bmc_fam250": 354,  # FAM250 multicarts; NESdev wiki, "NES 2.0 Mapper 354"
    "3dblock": 355,  # 3D-BLOCK (Hwang Shinwei); NESdev wiki, "NES 2.0 Mapper 355"
    "bmc_jy208": 356,  # J.Y. Company JY-208; NESdev wiki, "NES 2.0 Mapper 356"
    "bitcorp_4602": 357,  # Bit Corp 4-in-1 (4602); NESdev wiki, "NES 2.0 Mapper 357"
    "bmc_yy841101c": 361,  # YY841101C multicarts; NESdev wiki, "NES 2.0 Mapper 361"
    "bmc_830506c": 362,  # 830506C multicart; NESdev wiki, "NES 2.0 Mapper 362"
    "bmc_830832c": 364,  # 830832C multicart; NESdev wiki, "NES 2.0 Mapper 364"
    "bmc_f600": 370,  # F600 (Golden Mario Party II); NESdev wiki, "NES 2.0 Mapper 370"
    "bmc_sfc12": 372,  # SFC-12 (Rockman 6-in-1); NESdev wiki, "NES 2.0 Mapper 372"
    "bmc_yy841155c": 376,  # YY841155C multicart; NESdev wiki, "NES 2.0 Mapper 376"
    "bmc_970630c": 380,  # 970630C multicarts; NESdev wiki, "NES 2.0 Mapper 380"
    "kn42": 381,  # KN-42 (2-in-1 Big Nose); NESdev wiki, "NES 2.0 Mapper 381"
    "bmc_830928c": 382,  # 830928C multicart; NESdev wiki, "NES 2.0 Mapper 382"
    "caltron9in1": 389,  # Caltron 9-in-1; NESdev wiki, "NES 2.0 Mapper 389"
    "bmc_00202650": 392,  # 00202650 multicart; NESdev wiki, "NES 2.0 Mapper 392"
    "bmc_820720c": 393,  # 820720C multicart; NESdev wiki, "NES 2.0 Mapper 393"
    "bmc_850437c": 396,  # 850437C multicarts; NESdev wiki, "NES 2.0 Mapper 396"
    "batmap_000": 399,  # BATMAP-000 (Star Versus); NESdev wiki, "NES 2.0 Mapper 399"
    "8bitxmas": 400,  # retroUSB 8-Bit Xmas cartridges; NESdev wiki, "NES 2.0 Mapper 400"
    "bmc_kc885": 401,  # KC885 multicart; NESdev wiki, "NES 2.0 Mapper 401"
    "bmc_jy012005": 404,  # JY012005 (MMC1-based multicart); NESdev wiki, "NES 2.0 Mapper 404"
    "dpcmcart": 409,  # retroUSB DPCM cartridge (A Winner is You); NESdev wiki, "NES 2.0 Mapper 409"
    "bmc_jy302": 410,  # J.Y. Company JY-302; NESdev wiki, "NES 2.0 Mapper 410"
    "a88s1": 411,  # A88S-1 multicarts; NESdev wiki, "NES 2.0 Mapper 411"
    "batmap_srrx": 413,  # BATMAP-SRR-X (Super Russian Roulette); NESdev wiki, "NES 2.0 Mapper 413"
    "btl_0353": 415,  # 0353 (Lucky Rabbit FDS conversion); NESdev wiki, "NES 2.0 Mapper 415"
    "n32_4in1": 416,  # N-32 4-in-1; NESdev wiki, "NES 2.0 Mapper 416"
    "batmanfs": 417,  # "Fine Studio" Batman bootleg; NESdev wiki, "NES 2.0 Mapper 417"
    "unl_lh42": 418,  # LH42 (Highway Star bootleg); NESdev wiki, "NES 2.0 Mapper 418"
    "bmc_tf2740": 428,  # TF2740 multicarts; NESdev wiki, "NES 2.0 Mapper 428"
    "bmc_gn91b": 431,  # GN-91B multicart; NESdev wiki, "NES 2.0 Mapper 431"
    "bmc_nc20mb": 433,  # NC-20MB multicart; NESdev wiki, "NES 2.0 Mapper 433"
    "bmc_s009": 434,  # S-009 multicart; NESdev wiki, "NES 2.0 Mapper 434"
    "bmc_th2348": 437,  # TH2348 multicart; NESdev wiki, "NES 2.0 Mapper 437"
    "bmc_k3071": 438,  # K-3071 multicart; NESdev wiki, "NES 2.0 Mapper 438"
    "bmc_kl06": 447,  # KL-06 (VRC4-based multicart); NESdev wiki, "NES 2.0 Mapper 447"
    "bmc_ds927": 452,  # DS-9-27 multicart; NESdev wiki, "NES 2.0 Mapper 452"
    "sachen_zgdh": 512,  # Sachen Zhongguo Da Heng; NESdev wiki, "NES 2.0 Mapper 512"
    "cocoma": 516,  # Cocoma Pack; NESdev wiki, "NES 2.0 Mapper 516"
    "subor2": 518,  # Subor 999 and UNL-DANCE2000; NESdev wiki, "NES 2.0 Mapper 518"
    "btl_2yudb": 520,  # 2-in-1 Yu Yu / Dragon Ball bootleg; NESdev wiki, "NES 2.0 Mapper 520"
    "ks7021a": 525,  # Kaiser KS7021A (Getsu Fuuma Den bootleg); NESdev wiki, "NES 2.0 Mapper 525"
    "ax40g": 527,  # UNL-AX-40G (Fudou Myouou Den bootleg); NESdev wiki, "NES 2.0 Mapper 527"
    "bmc_831128c": 528,  # 831128C (1995 New Series Super 2-in-1); NESdev wiki, "NES 2.0 Mapper 528"
    "t230": 529,  # UNL-T-230 (Dragon Ball Z IV bootleg); NESdev wiki, "NES 2.0 Mapper 529"
    "s3014": 533,  # Sachen 3014 (Dong Dong Nao II); NESdev wiki, "NES 2.0 Mapper 533"
    "unl_lh53": 535,  # UNL-LH53 (Nazo no Murasamejou FDS conversion); NESdev wiki, "NES 2.0 Mapper 535"
    "palthena": 539,  # Hikari Shinwa (Palthena no Kagami) FDS conversion; NESdev wiki, "NES 2.0 Mapper 539"
    "bmc_lc160": 541,  # LittleCom 160-in-1; NESdev wiki, "NES 2.0 Mapper 541"
    "srpg_5in1": 543,  # 5-in-1 SRPG multicart; NESdev wiki, "NES 2.0 Mapper 543"
    "ks7016b": 549,  # Kaiser KS7016B (Meikyuu Jiin Dababa FDS conversion); NESdev wiki, "NES 2.0 Mapper 549"
    "bmc_jy820845c": 550,  # JY820845C multicart; NESdev wiki, "NES 2.0 Mapper 550"
    "jncota_kt1001": 551,  # Jncota KT-1001; NESdev wiki, "NES 2.0 Mapper 551"
    "s3013": 553,  # Sachen 3013 (Dong Dong Nao); NESdev wiki, "NES 2.0 Mapper 553"
    "ks7010": 554,  # Kaiser KS7010 (Akumajou Dracula FDS conversion); NESdev wiki, "NES 2.0 Mapper 554"
    "unl_lg25": 557,  # UNL-LG25 (Moero TwinBee FDS conversion); NESdev wiki, "NES 2.0 Mapper 557"
}

# Boards that no mapper number describes, and why: the converter says so
# instead of asking for a number that does not exist.
NO_NUMBER = {
    "nrom_gg",        # the Game Genie: a pass-through device, no board of a game
    "waixing_wxzs2",  # Waixing's PS2 board: the NESdev wiki's mapper pages number none
}


def has_no_number(features):
    """Whether the board is one that no mapper number describes."""
    return features.get("slot") in NO_NUMBER


def mapper_number(features):
    rule = BOARDS.get(features.get("slot"))
    number = rule(features) if callable(rule) else rule
    # A NES 2.0 header holds mapper numbers 0 to 4095; an iNES header only
    # 0 to 255, which the converter says where it matters.
    return number if number is not None and 0 <= number <= 4095 else None
