/* Job option record, print and output parameters, and the option functions
 * of libQVR7mApi. All records are packed, multi-byte fields in host order. */
#ifndef QVR7M_OPTION_H
#define QVR7M_OPTION_H

#include "qvr7m_types.h"

QVR7M_EXTERN_C_BEGIN

#pragma pack(push, 1)

/* The job option record (717 bytes). Booleans are one byte, 0 or 1; text
 * fields end with a NUL unless the text fills the whole field. */
typedef struct _QVR7M_OPTION {
  /* Bytes 0 to 259. A path of exactly 260 characters fills the field with no NUL, so bound any
     copy or length scan by the field size rather than a terminator. */
  char outputPath[260];    /* empty = print through the queue */
  /* Starts at offset 260, right after the path, because pack(1) removes all padding. The same
     holds for every field below, which is why several four-byte fields sit at odd offsets. */
  uint32_t copies;         /* 1..999 */
  char jobName[128];       /* job title */
  /* Offset 392 is 264 + 128, the end of jobName. From here through contrast every field is a
     single byte. */
  uint8_t printMethod;     /* 0 garment (DTG), 1 roll, 2 cut sheet */
  uint8_t pageSize;        /* platen: 0 16x21, 1 16x18, 2 14x16, 3 10x12, 4 7x8, 5 24x24, 6 18x22 */
  /* A one-byte flag, 0 or 1. PRINT_INFO has four-byte counterparts of this flag and of
     platenHeight at offsets 60 and 64. */
  uint8_t platenHeightGiven;
  /* Letter codes: "A" is 0 and "H" is 7, so height "C" is stored as 2. The cut-sheet value 18 lies
     outside that range. */
  uint8_t platenHeight;    /* 0..7 = "A".."H"; 18 for cut sheets */
  uint8_t inkMode;         /* 0 ColorOnly, 1 WhiteOnly, 2 WhiteColor, 3 BlackOnly */
  uint8_t finishing;       /* 0 none, 1..3 finishing fluid */
  uint8_t resolution;      /* 0 0606, 1 1212, 2 1209, 3 1206, 4 12HQ */
  uint8_t ecoMode;
  uint8_t inkVolume;       /* 1..10 */
  uint8_t doublePrint;     /* 0..3 */
  uint8_t highlight;       /* white amount level */
  uint8_t mask;            /* white mask level 1..5 */
  uint8_t whiteEnhance;    /* half steps 0..24 */
  uint8_t antiBlur;        /* 0..3 */
  uint8_t divide;
  uint8_t divideSpan;
  uint8_t pause;
  uint8_t pauseSpan;
  uint8_t materialBlack;
  uint8_t multiplePass;
  uint8_t transparentOn;
  /* Offset 413 is not a multiple of four, so access this field through the packed member or
     memcpy; a plain uint32_t pointer to it would be misaligned. Example: pure red is 0x000000FF
     and pure blue is 0x00FF0000. */
  uint32_t transparentColor; /* 0x00BBGGRR */
  uint8_t tolerance;       /* 0..50 */
  uint8_t minWhite;
  uint8_t choke;
  uint8_t saturation;      /* 0..40 */
  uint8_t brightness;      /* 0..40 */
  uint8_t contrast;        /* 0..40 */
  /* Signed, unlike the bytes around it. The four balances occupy bytes 423 to 438 in cyan,
     magenta, yellow, black order, the same order as OUTPUT_INFO.balance. */
  int32_t cyanBalance;     /* -5..5 */
  int32_t magentaBalance;
  int32_t yellowBalance;
  int32_t blackBalance;
  uint8_t uniDirection;
  uint8_t transMode;       /* 0 none, 1 make a trans file, 2 apply one */
  /* Bytes 441 to 700, in the same possibly unterminated 260-byte form as outputPath. OUTPUT_INFO
     keeps its own transPath of that size at offset 1000. */
  char transPath[260];
  /* Several values share this word. Read the origin code with QVR7M_RESERVED1_ORIGIN_MASK and test
     the flags with the bit masks below. Example: origin 3 with relaxed rules is 0x00020003, and
     0x00020003 & 0xFF gives back 3. */
  uint32_t reserved1;      /* byte 0: origin code; bit 16 wide choke; bit 17 relaxed rules */
  /* All ones is a marker for the library's own version; any other value is taken as the client's
     version word. */
  uint32_t reserved2;      /* client version word, 0xFFFFFFFF = own version */
  uint32_t reserved3;
  uint32_t reserved4;
} _QVR7M_OPTION;

/* Bits of reserved1. */
#define QVR7M_RESERVED1_ORIGIN_MASK 0xFFu
/* Bits 16 and 17 lie above the origin byte, so setting either flag leaves the origin code
   unchanged. */
#define QVR7M_RESERVED1_WIDE_CHOKE 0x10000u
#define QVR7M_RESERVED1_RELAXED 0x20000u

/* The typedef is uint32_t instead of the enum type because an enum's size is left to the compiler.
   This keeps subMode exactly four bytes in the packed PRINT_INFO. COMPRESSION_TYPE,
   BINARIZATION_TYPE and WHITE_IN_TYPE follow the same pattern. */
typedef uint32_t PRINT_SUBMODE;
enum {
  PRINT_SUBMODE_NONE = 0,
  PRINT_SUBMODE_SPECIAL = 1,
  PRINT_SUBMODE_FLUOR = 2,
  PRINT_SUBMODE_FINISHING = 3,
  PRINT_SUBMODE_SPECIAL_FINISHING = 4
};

/* Page and job description (372 bytes). */
typedef struct PRINT_INFO {
  uint32_t inkMode;
  PRINT_SUBMODE subMode;
  /* Offsets 8 to 43; bound any copy by its 36 bytes. */
  char platenName[36];
  /* Example of the unit: a 16-inch span at 600 dpi is 9600 dots. */
  int32_t platenWidth;     /* 600-dpi dots */
  int32_t platenHeight;    /* page height in lines */
  int32_t platenX;
  int32_t platenY;
  uint32_t platenHeightGiven;
  uint32_t platenHeightValue;
  uint32_t compressionType; /* COMPRESSION_TYPE */
  uint32_t compressionThreshold;
  uint32_t copies;
  /* Filler of 129 bytes, so that jobName lands at 80 + 129 = 209, the offset the layout checks
     pin. */
  uint8_t unused80[129];
  char jobName[128];       /* at offset 209; byte 337 stays 0 */
  /* Byte 337 follows the 128 name bytes at 209 to 336. Kept at 0, it terminates a name that fills
     all 128 bytes. */
  uint8_t jobNameEnd;
  uint8_t headFastMove;    /* 338 */
  /* Padding that brings unused340 to offset 340. pad347, pad354 and pad365 do the same for 348,
     356 and 368. */
  uint8_t pad339;
  uint32_t unused340;
  uint8_t uniDirection;    /* 344 */
  uint8_t checksumMode;    /* 345 */
  uint8_t checksumMode2;   /* 346 */
  uint8_t pad347;
  uint32_t whiteKey;       /* 348 */
  uint8_t materialBlack;   /* 352 */
  uint8_t multiplePass;    /* 353 */
  uint8_t pad354[2];
  uint32_t doublePrint;    /* 356 */
  uint32_t finishingLevel; /* 360 */
  uint8_t fixedHeader;     /* 364 */
  uint8_t pad365[3];
  /* Last field: 368 + 4 = 372, the size of the record. */
  uint32_t mediaKind;      /* 368: 0 garment, 2 other */
} PRINT_INFO;

/* These are the values held by PRINT_INFO.compressionType, which is declared uint32_t rather than
   this type. */
typedef uint32_t COMPRESSION_TYPE;
enum { COMPRESSION_OFF = 0, COMPRESSION_PACKBITS = 1, COMPRESSION_DEFLATE = 2 };

typedef uint32_t BINARIZATION_TYPE;
enum {
  BINARIZATION_RANDOM_DITHER = 0,
  BINARIZATION_ED_EQUAL = 1,
  BINARIZATION_BH2 = 2,
  BINARIZATION_BH4 = 3,
  BINARIZATION_BH4_SAMPLING = 4,
  BINARIZATION_BH4_COLOR_BH2_WHITE = 5,
  BINARIZATION_ED_VARIABLE = 6
};

typedef uint32_t WHITE_IN_TYPE;
enum { WHITE_IN_MATERIAL_BLACK = 1, WHITE_IN_UNDER_COLOR = 2, WHITE_IN_WHITE_ONLY = 3 };

/* Resolution codes: 0 = 600 dpi, 2 = 300 dpi, 3 = 1200 dpi, 4 = 900 dpi. */
typedef struct RESOLUTION {
  /* Each axis holds one of the codes listed above, not a dpi figure. For example, 600 dpi across
     by 1200 dpi down is {0, 3}. */
  uint32_t horizontal;
  uint32_t vertical;
} RESOLUTION;

/* White generation block (92 bytes, at offset 24 of OUTPUT_INFO). */
typedef struct WHITEDATA_TYPE {
  /* The offset comments in this block count from the start of OUTPUT_INFO, where the block begins
     at 24. Inside the block, subtract 24: whiteIn (28) is byte 4, and secondWhiteness (112) is
     byte 88 and ends at 92. */
  uint8_t whiteUsed;       /* 24 */
  uint8_t whiteCommand;    /* 25 */
  uint8_t pad26[2];
  WHITE_IN_TYPE whiteIn;   /* 28 */
  uint32_t reserved32;
  uint32_t chokeX;         /* 36 */
  uint32_t chokeY;         /* 40 */
  uint8_t chokeWindow;     /* 44 */
  uint8_t pad45[3];
  uint32_t maskPercent;    /* 48 */
  uint32_t maskLevel;      /* 52 */
  uint32_t passCount;      /* 56 */
  uint32_t highlight;      /* 60 */
  uint32_t maxWhite;       /* 64: scaled to 65280, set at open */
  uint32_t minWhite;       /* 68: scaled to 65280, set at open */
  uint32_t whiteLevel;     /* 72 */
  uint32_t whiteness;      /* 76 */
  uint32_t minWhiteOption; /* 80 */
  uint32_t passMode;       /* 84 */
  uint32_t whiteMax;       /* 88: white maximum of the layer plan */
  uint8_t whiteCorrection; /* 92 */
  uint8_t eco;             /* 93 */
  uint8_t nonBleed;        /* 94 */
  uint8_t printMethodFlag; /* 95 */
  uint32_t whiteEnhance;   /* 96 */
  uint32_t antiBlur;       /* 100 */
  uint32_t antiBlurX;      /* 104 */
  uint32_t antiBlurY;      /* 108 */
  uint32_t secondWhiteness; /* 112 */
} WHITEDATA_TYPE;

/* Processing parameters (1880 bytes). The fields from offset 1262 to 1535
 * are this library's own additions in a gap of the fixed layout:
 *   1262 i8 horizontal doubling, 1263 i8 halftone-file flag,
 *   1264 char[260] halftone-file path, 1524 i32 plane mask,
 *   1528 i32 dot-size mask (masks: 0 means all). The builder zeroes them. */
typedef struct OUTPUT_INFO {
  RESOLUTION resolution;   /* 0 */
  uint8_t highQuality;     /* 8 */
  uint8_t pad9[3];
  uint32_t fixedInkLimit;  /* 12 */
  uint32_t previewMode;    /* 16: 0 none, 1 file, 2 print system */
  uint8_t autoSetting;     /* 20 */
  uint8_t pad21[3];
  WHITEDATA_TYPE white;    /* 24 */
  uint8_t transparentOn;   /* 116 */
  uint8_t pad117[3];
  uint32_t transparentColor; /* 120 */
  /* Stored one higher than the option record's tolerance, so the option range 0..50 becomes 1..51. */
  uint32_t tolerance;      /* 124: tolerance + 1 */
  uint32_t saturation;     /* 128 */
  uint32_t brightness;     /* 132 */
  uint32_t contrast;       /* 136 */
  uint8_t pause;           /* 140 */
  uint8_t pad141[3];
  uint32_t pauseSpan;      /* 144 */
  uint8_t divide;          /* 148 */
  uint8_t pad149[3];
  uint32_t divideSpan;     /* 152 */
  /* Bytes 156 to 171, in the option record's cyan, magenta, yellow, black order. specialBalance1
     follows at 156 + 16 = 172. */
  int32_t balance[4];      /* 156: cyan, magenta, yellow, black */
  int32_t specialBalance1; /* 172 */
  int32_t specialBalance2; /* 176 */
  uint32_t naturalColor;   /* 180 */
  /* Ten minus the option's inkVolume (1..10), so volume 10 gives 0 and volume 7 gives 3. */
  uint32_t inkReduction;   /* 184: 10 - ink volume */
  /* Three 260-byte paths back to back: 188 + 260 = 448, 448 + 260 = 708, and 708 + 260 = 968,
     where inkLimit starts. */
  char calibrationPath[260]; /* 188 */
  char lutPath[260];       /* 448 */
  char contrastPath[260];  /* 708 */
  int32_t inkLimit;        /* 968: percent */
  uint32_t reserved972;    /* 972 */
  BINARIZATION_TYPE binarization; /* 976 */
  uint8_t cmykInputCalibration; /* 980 */
  uint8_t pad981[3];
  float blackFactor;       /* 984 */
  uint32_t flag988;        /* 988 */
  uint8_t greyLut;         /* 992 */
  uint8_t pad993[3];
  uint32_t transMode;      /* 996 */
  char transPath[260];     /* 1000 */
  /* The pad byte at 1261 that follows places the library's additions at 1262, as the record
     comment states. */
  int8_t plainWhiteCurve;  /* 1260 */
  uint8_t pad1261;
  int8_t horizontalDoubling; /* 1262 */
  int8_t halftoneFileFlag; /* 1263 */
  /* Bytes 1264 to 1523, read together with halftoneFileFlag; planeMask therefore starts at 1524. */
  char halftoneFilePath[260]; /* 1264 */
  /* For both masks, 0 selects every plane or dot size, not none. Because the builder zeroes them,
     a freshly built record selects everything. */
  int32_t planeMask;       /* 1524 */
  int32_t dotSizeMask;     /* 1528 */
  /* Fills bytes 1532 to 1803 (1532 + 272 = 1804), so environment keeps its fixed offset. */
  uint8_t reserved1532[272];
  /* 1804 + 76 = 1880, the full size of the record. */
  uint8_t environment[76]; /* 1804: environment record */
} OUTPUT_INFO;

#pragma pack(pop)

/* These checks tie each field to the offset in its comment. Adding, removing or resizing a field
   moves every later offset, so the checks and the offset comments must change together. */
QVR7M_CHECK_SIZE(_QVR7M_OPTION, 717);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, copies, 260);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, jobName, 264);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, printMethod, 392);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, platenHeight, 395);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, resolution, 398);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, highlight, 402);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, divide, 406);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, transparentOn, 412);
/* 413 directly follows the one-byte transparentOn at 412, which confirms that the colour starts
   unaligned. */
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, transparentColor, 413);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, tolerance, 417);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, contrast, 422);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, cyanBalance, 423);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, blackBalance, 435);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, uniDirection, 439);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, transMode, 440);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, transPath, 441);
/* 701 = 441 + 260, directly after transPath. reserved4 at 713 plus its four bytes gives the 717
   total. */
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, reserved1, 701);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, reserved2, 705);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, reserved4, 713);

QVR7M_CHECK_SIZE(PRINT_INFO, 372);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenName, 8);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenWidth, 44);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenY, 56);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenHeightValue, 64);
QVR7M_CHECK_OFFSET(PRINT_INFO, compressionType, 68);
QVR7M_CHECK_OFFSET(PRINT_INFO, copies, 76);
QVR7M_CHECK_OFFSET(PRINT_INFO, jobName, 209);
QVR7M_CHECK_OFFSET(PRINT_INFO, headFastMove, 338);
QVR7M_CHECK_OFFSET(PRINT_INFO, uniDirection, 344);
QVR7M_CHECK_OFFSET(PRINT_INFO, checksumMode, 345);
QVR7M_CHECK_OFFSET(PRINT_INFO, whiteKey, 348);
QVR7M_CHECK_OFFSET(PRINT_INFO, materialBlack, 352);
QVR7M_CHECK_OFFSET(PRINT_INFO, doublePrint, 356);
QVR7M_CHECK_OFFSET(PRINT_INFO, finishingLevel, 360);
QVR7M_CHECK_OFFSET(PRINT_INFO, fixedHeader, 364);
QVR7M_CHECK_OFFSET(PRINT_INFO, mediaKind, 368);

QVR7M_CHECK_SIZE(WHITEDATA_TYPE, 92);
QVR7M_CHECK_SIZE(OUTPUT_INFO, 1880);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, fixedInkLimit, 12);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, previewMode, 16);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, autoSetting, 20);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white, 24);
/* Nested members are measured from the start of OUTPUT_INFO, so these values match the comments
   inside WHITEDATA_TYPE rather than offsets within the block. */
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteIn, 28);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.chokeX, 36);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.chokeWindow, 44);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.maskPercent, 48);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.passCount, 56);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteness, 76);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteMax, 88);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteCorrection, 92);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.printMethodFlag, 95);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteEnhance, 96);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.secondWhiteness, 112);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, transparentOn, 116);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, transparentColor, 120);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, tolerance, 124);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, contrast, 136);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, pause, 140);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, divideSpan, 152);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, balance, 156);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, specialBalance1, 172);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, naturalColor, 180);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, inkReduction, 184);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, calibrationPath, 188);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, lutPath, 448);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, contrastPath, 708);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, inkLimit, 968);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, binarization, 976);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, cmykInputCalibration, 980);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, blackFactor, 984);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, flag988, 988);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, greyLut, 992);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, transMode, 996);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, transPath, 1000);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, plainWhiteCurve, 1260);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, horizontalDoubling, 1262);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, halftoneFileFlag, 1263);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, halftoneFilePath, 1264);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, planeMask, 1524);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, dotSizeMask, 1528);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, environment, 1804);

/* Every listed offset of the three records. */
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, outputPath, 0);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, pageSize, 393);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, platenHeightGiven, 394);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, inkMode, 396);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, finishing, 397);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, ecoMode, 399);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, inkVolume, 400);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, doublePrint, 401);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, mask, 403);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, whiteEnhance, 404);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, antiBlur, 405);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, divideSpan, 407);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, pause, 408);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, pauseSpan, 409);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, materialBlack, 410);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, multiplePass, 411);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, minWhite, 418);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, choke, 419);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, saturation, 420);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, brightness, 421);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, magentaBalance, 427);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, yellowBalance, 431);
QVR7M_CHECK_OFFSET(_QVR7M_OPTION, reserved3, 709);

QVR7M_CHECK_OFFSET(PRINT_INFO, inkMode, 0);
QVR7M_CHECK_OFFSET(PRINT_INFO, subMode, 4);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenHeight, 48);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenX, 52);
QVR7M_CHECK_OFFSET(PRINT_INFO, platenHeightGiven, 60);
QVR7M_CHECK_OFFSET(PRINT_INFO, compressionThreshold, 72);
QVR7M_CHECK_OFFSET(PRINT_INFO, unused80, 80);
QVR7M_CHECK_OFFSET(PRINT_INFO, jobNameEnd, 337);
QVR7M_CHECK_OFFSET(PRINT_INFO, unused340, 340);
QVR7M_CHECK_OFFSET(PRINT_INFO, checksumMode2, 346);
QVR7M_CHECK_OFFSET(PRINT_INFO, multiplePass, 353);

QVR7M_CHECK_OFFSET(OUTPUT_INFO, resolution, 0);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, resolution.vertical, 4);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, highQuality, 8);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteUsed, 24);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteCommand, 25);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.chokeY, 40);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.maskLevel, 52);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.highlight, 60);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.maxWhite, 64);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.minWhite, 68);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.whiteLevel, 72);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.minWhiteOption, 80);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.passMode, 84);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.eco, 93);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.nonBleed, 94);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.antiBlur, 100);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.antiBlurX, 104);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, white.antiBlurY, 108);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, saturation, 128);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, brightness, 132);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, pauseSpan, 144);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, divide, 148);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, specialBalance2, 176);
QVR7M_CHECK_OFFSET(OUTPUT_INFO, reserved972, 972);

/* Returns 0 when the record is acceptable, else the first failing check's
 * code (-1101..-1150). Never changes the record. */
int QVR7m_CheckOption(int relax, _QVR7M_OPTION option);

/* Normalises the dependent fields of a checked record in place. */
void QVR7m_ModifyOption(_QVR7M_OPTION* option);

/* Derive the pipeline parameters from a checked, normalised record. */
PRINT_INFO QVR7m_OptionToPrintInfo(_QVR7M_OPTION option);
/* Both builders take the 717-byte record by value, so they cannot change the caller's record
   through the parameter. They also return their 372- and 1880-byte records by value. */
OUTPUT_INFO QVR7m_OptionToOutputInfo(int toFile, _QVR7M_OPTION option);

/* Estimates: whiteness, passes over the platen, and the print time relative
 * to a four-pass job in hundredths. */
int QVR7m_GetWhiteness(_QVR7M_OPTION option);
/* A print-time result is in hundredths of a four-pass job, so 150 means one and a half times that
   job's time. */
int QVR7m_GetPrintTime(_QVR7M_OPTION option);
int QVR7m_GetPrintTimeDisp(_QVR7M_OPTION option);

QVR7M_EXTERN_C_END

#endif
