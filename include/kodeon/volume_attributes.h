/* Attributes: the identifiers, times and name rules of a volume, and the properties of video titles. See
 * <kodeon/volume.h> for what holds for every function. */
#ifndef KODEON_VOLUME_ATTRIBUTES_H
#define KODEON_VOLUME_ATTRIBUTES_H

#include <kodeon/core.h>

#ifdef __cplusplus
extern "C" {
#endif

/* koAttribute::Type, and what Value points to. The W functions take the W form of a record where there is one. */
#define KO_ATTR_VOLUME_ID 0       /* koVolumeAttr */
#define KO_ATTR_VOLUME_SET 1      /* koVolumeSetAttr */
#define KO_ATTR_VOLUME_TIMES 2    /* koVolumeTimes */
#define KO_ATTR_FILE_TIMES 10     /* koFileTimes */
#define KO_ATTR_ISO9660_RULES 100 /* koIso9660Rules */
#define KO_ATTR_ISO9660_OPT 101   /* koIso9660Opt */
#define KO_ATTR_JOLIET_RULES 200  /* koJolietRules */
#define KO_ATTR_JOLIET_OPT 201    /* koIso9660Opt */
#define KO_ATTR_UDF_RULES 300     /* koUdfRules */
#define KO_ATTR_UDF_OPT 301       /* koUdfOpt */
/* uint32_t, null counts as 1. Leaves room for editing on an overwritable disc of prepared DVD files, and formats a
 * DVD-RW whatever the value. Not 0: the volume's other files go to the end of the disc. */
#define KO_ATTR_DVD_FORMAT_DISC 2000
/* Only these may be set on a title: */
#define KO_ATTR_TITLE_STILL_TIME 1000 /* uint32_t: seconds to wait after the title, or KO_STILL_FOREVER */
#define KO_ATTR_TITLE_REPEAT 1001     /* uint32_t, null counts as 1: play the title in a loop */
#define KO_ATTR_PLV_TEXT 1000000      /* text of at most 1024 characters: the disc's or the title's in CONTENT.PLV */
#define KO_ATTR_MENU_BUTTONS 1000001  /* uint32_t: the number of buttons of a DVD-Video menu */

#define KO_STILL_FOREVER 0xFFFFFFFFu

typedef struct koAttribute {
  uint32_t StructLength;
  uint32_t Type; /* KO_ATTR_... */
  const void* Value;
} koAttribute;

/* Each file system records as much of the identifier as its rules allow (ISO 9660 keeps d-characters, Joliet 16
 * characters) and warns where that is less than given; KoVolGetVolumeInfo then reports that of UDF, else of Joliet,
 * else of ISO 9660. The same holds for koDataOptions::VolumeId. */
typedef struct koVolumeAttr {
  uint32_t StructLength;
  char VolumeId[33];
} koVolumeAttr;

typedef struct koVolumeAttrW {
  uint32_t StructLength;
  KoChar16 VolumeId[33];
} koVolumeAttrW;

typedef struct koVolumeSetAttr {
  uint32_t StructLength;
  uint32_t VolumeSetSize;    /* at most 65535 */
  uint32_t VolumeSequenceNo; /* at most VolumeSetSize */
  char VolumeSetId[129];
} koVolumeSetAttr;

typedef struct koVolumeSetAttrW {
  uint32_t StructLength;
  uint32_t VolumeSetSize;
  uint32_t VolumeSequenceNo;
  KoChar16 VolumeSetId[129];
} koVolumeSetAttrW;

typedef struct koVolumeTimes {
  uint32_t StructLength;
  KoFileTime CreationTime; /* must not be 0 */
  KoFileTime ModificationTime;
  KoFileTime ExpirationTime;
  KoFileTime EffectiveTime;
} koVolumeTimes;

/* koFileTimes::Mode: the times that the files carry on the disc. */
#define KO_FILE_TIMES_SOURCE_WRITE 0 /* the time when the source was last written (the default) */
#define KO_FILE_TIMES_VOLUME 1       /* the volume's creation time */
#define KO_FILE_TIMES_SOURCE_ALL 2   /* all three times of the source */
#define KO_FILE_TIMES_GIVEN 3        /* Time, which must not be 0 */

typedef struct koFileTimes {
  uint32_t StructLength;
  uint32_t Mode;
  KoFileTime Time;
} koFileTimes;

/* The Flags of the three kinds of rules. Rules apply to the objects added after them. A KO_FORMAT_SESSION volume takes
 * them before KoVolAddSessionSub as well, and then reads the session by them: a disc is continued with the rules that
 * it was written with. Its UDF revision and partition are the disc's, unless rules set after the session change them.
 *
 * Until a record is set, each file system has rules that no record of zeros gives:
 * - ISO 9660: names are changed (KO_RULE_REPLACE); 8.3 names, and folders of 8 characters; the case of letters kept;
 *   blanks, control characters and " * / : < > ? \ | left out; a "." before the last one turned into "_"; ";1" behind
 *   a file's name, and "." behind one without extension; 8 levels of folders, the root included; paths of 255 bytes.
 * - Joliet: names are changed; 64 characters in their case, blanks and dots kept; control characters and
 *   " * / : < > ? \ | left out; ";1" behind a file's name; no limit of levels; paths of 240 characters.
 * - UDF: names are changed; 254 bytes (254 characters up to U+00FF, else 127) in their case, but compared without it;
 *   control characters and " * / : < > ? \ | left out; no limit of levels; paths of 1,023 bytes; revision 1.02.
 *
 * Without KO_RULE_REPLACE, the file system that leads the volume refuses a name that it would have to change with
 * KO_ERR_BAD_IDENTIFIER, and the others change it all the same. The one that leads is UDF where the volume has it, else
 * Joliet, else ISO 9660: the host's paths are in its names. */
#define KO_RULE_REPLACE 0x1u            /* change a name that breaks the rules */
#define KO_RULE_CASE_SENSITIVE 0x2u     /* UDF: names that differ in case are different names */
#define KO_RULE_HASH_SUFFIX 0x4u        /* with KO_RULE_REPLACE: end every changed name with a hash of the original */
#define KO_RULE_UPPER_CASE 0x8u         /* upper-case names where the rules would keep their case */
#define KO_RULE_NO_SEPARATOR 0x10u      /* ISO 9660: no "." after a file name without extension */
#define KO_RULE_NO_VERSION 0x20u        /* ISO 9660: no ";1" after file names */
#define KO_RULE_SHORT_NAMES 0x40u       /* start from the source's 8.3 name, where the host has one */
#define KO_RULE_BD_ORDER 0x100u         /* UDF: place directories and files in the order of BD-ROM */
#define KO_RULE_BD_FIXED_STREAMS 0x200u /* UDF: the same, and mark the stream files as not relocatable */
#define KO_RULE_WRITABLE 0x1000u        /* UDF: grant the permissions to write and delete */

/* koIso9660Rules::Level. Any other value leaves the name lengths as they are. */
#define KO_ISO_LEVEL_1 0                /* 8.3 names */
#define KO_ISO_LEVEL_2 1                /* 31 characters */
#define KO_ISO_LEVEL_3 2                /* the same names as level 2 */
#define KO_ISO_LEVEL_CUSTOM 0xFFFFFFFFu /* the six lengths of the record */

/* koIso9660Rules::NameMode */
#define KO_ISO_NAMES_STRICT 0  /* d-characters only */
#define KO_ISO_NAMES_DOS 1     /* what DOS allows, in upper case; directories may have an extension */
#define KO_ISO_NAMES_RELAXED 2 /* also lower case, blanks and several dots */

typedef struct koIso9660Rules {
  uint32_t StructLength;
  uint32_t Level;         /* KO_ISO_LEVEL_... */
  uint32_t NameMode;      /* KO_ISO_NAMES_... */
  uint32_t MaxDepth;      /* directory levels, the root included; 0: 8 */
  uint32_t MaxPathLength; /* 0: 255 */
  uint32_t Flags;         /* KO_RULE_... */
  uint32_t MaxFileName;
  uint32_t MaxFileExtension;
  uint32_t MaxFileTotal;
  uint32_t MaxDirName;
  uint32_t MaxDirExtension;
  uint32_t MaxDirTotal;
} koIso9660Rules;

typedef struct koJolietRules {
  uint32_t StructLength;
  uint32_t MaxPathLength; /* in characters; 0: 240 */
  uint32_t Flags;         /* KO_RULE_... */
} koJolietRules;

/* koUdfRules::Revision; 0 is 1.02 as well. */
#define KO_UDF_1_02 102
#define KO_UDF_1_50 150
#define KO_UDF_2_00 200
#define KO_UDF_2_01 201
#define KO_UDF_2_50 250
#define KO_UDF_2_60 260

/* koUdfRules::PartitionKind; 0 is read-only as well, and so is every partition of revision 1.02. */
#define KO_UDF_PARTITION_READ_ONLY 1
#define KO_UDF_PARTITION_OVERWRITABLE 2
#define KO_UDF_PARTITION_WRITE_ONCE 3

/* koUdfRules::OptionFlags */
#define KO_UDF_OPTION_WRITE_ONCE 0x1u       /* follows from the partition kind */
#define KO_UDF_OPTION_OVERWRITABLE 0x2u     /* follows from the kind, but may also be given with a read-only one */
#define KO_UDF_OPTION_METADATA_MIRROR 0x10u /* from 2.50 on: record the metadata twice */
#define KO_UDF_OPTION_END_ANCHORS 0x20u     /* close the volume with anchors at N-256 and N */

/* Older hosts pass a StructLength that ends before Revision (8) or before PartitionKind (12); the rest counts as 0. */
typedef struct koUdfRules {
  uint32_t StructLength;
  uint32_t Flags; /* KO_RULE_... */
  uint32_t Revision;
  int32_t PartitionKind;
  uint32_t OptionFlags;
  uint32_t OptionValue; /* has no effect */
} koUdfRules;

/* The texts of an ISO 9660 or Joliet volume descriptor. Older hosts pass a record that ends with ApplicationId: the
 * 8-bit one empties the other four texts, the W one leaves them as they are. */
#define KO_ISO9660_OPT_SHORT_LENGTH 296
#define KO_ISO9660_OPTW_SHORT_LENGTH 588

typedef struct koIso9660Opt {
  uint32_t StructLength;
  char SystemId[33];
  char PublisherId[129];
  char ApplicationId[129];
  char DataPreparerId[129];
  char CopyrightFileId[38];
  char AbstractFileId[38];
  char BibliographicFileId[38];
} koIso9660Opt;

typedef struct koIso9660OptW {
  uint32_t StructLength;
  KoChar16 SystemId[33];
  KoChar16 PublisherId[129];
  KoChar16 ApplicationId[129];
  KoChar16 DataPreparerId[129];
  KoChar16 CopyrightFileId[38];
  KoChar16 AbstractFileId[38];
  KoChar16 BibliographicFileId[38];
} koIso9660OptW;

typedef struct koUdfOpt {
  uint32_t StructLength;
  char ImplementationUse[127];
  char CopyrightFileId[31];
  char AbstractFileId[31];
} koUdfOpt;

typedef struct koUdfOptW {
  uint32_t StructLength;
  KoChar16 ImplementationUse[127];
  KoChar16 CopyrightFileId[31];
  KoChar16 AbstractFileId[31];
} koUdfOptW;

/* Sets an attribute of the volume. KO_ERR_BAD_REQUEST when the volume lacks the file system or its format the
 * attribute; KO_ERR_BAD_IDENTIFIER for a text that the name rules refuse. Before KoVolAddSessionSub a
 * KO_FORMAT_SESSION... volume has no file system and takes only the rules (KO_ATTR_..._RULES), for the session. */
KO_API KoBool KoVolSetVolAttribute(KoWindow window, KoResult* result, KoVolHandle* volume,
                                   const koAttribute* attribute);
KO_API KoBool KoVolSetVolAttributeW(KoWindow window, KoResult* result, KoVolHandle* volume,
                                    const koAttribute* attribute);

/* Sets an attribute of an existing title (from 1) of a Video CD or DVD-Video volume. */
KO_API KoBool KoVolSetTitleAttribute(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                     const koAttribute* attribute);
KO_API KoBool KoVolSetTitleAttributeW(KoWindow window, KoResult* result, KoVolHandle* volume, uint32_t titleNo,
                                      const koAttribute* attribute);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_VOLUME_ATTRIBUTES_H */
