/* Orvel Kodeon: the types, result codes and callbacks that every family of functions shares.
 *
 * Conventions of the whole interface
 *
 *  - Every function takes the caller's window (or NULL) and a pointer that receives the result code (or NULL), then
 *    its handle, then its own arguments. It returns non-zero exactly when the result code is KO_OK; a function that
 *    creates a handle returns the handle, or NULL.
 *  - Any function can answer KO_ERR_BAD_HANDLE (a null, closed, invented or wrong-kind handle, or a window of another
 *    process), KO_ERR_BAD_POINTER (memory that cannot be read or written), KO_ERR_BUSY (a call from inside a callback
 *    on a handle that the outer call holds) and KO_ERR_NO_MEMORY. The comments name only the further results.
 *  - Structures belong to the caller and begin with StructLength, to be set to their size.
 *  - A function that takes text has a twin with the suffix W for UTF-16. 8-bit text is in the system code page on
 *    Windows and UTF-8 on Linux. Paths inside a volume are separated by backslashes on both systems.
 *  - Any thread may call; calls on one handle are serialised. On Windows a call that waits keeps the messages of the
 *    caller's window flowing. On Linux the window is any value of the host's, handed back to the message callback.
 */
#ifndef KODEON_CORE_H
#define KODEON_CORE_H

#include <stddef.h>
#include <stdint.h>

#if !defined(_WIN32)
#define KO_API __attribute__((visibility("default")))
#elif defined(KO_BUILDING_LIBRARY)
#define KO_API __declspec(dllexport)
#else
#define KO_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ---- */

typedef int32_t KoBool;
typedef uint32_t KoResult;

/* An HWND on Windows. */
typedef void* KoWindow;

/* One unit of UTF-16 text: L"..." on Windows, u"..." on Linux. Define KO_USE_CHAR16_T to have u"..." on both. */
#if defined(_WIN32) && !defined(KO_USE_CHAR16_T)
typedef wchar_t KoChar16;
#elif defined(__cplusplus)
typedef char16_t KoChar16;
#else
typedef uint16_t KoChar16;
#endif

/* 100-nanosecond units since 1 January 1601 (UTC), laid out as the Windows FILETIME. */
typedef struct KoFileTime {
  uint32_t Low;
  uint32_t High;
} KoFileTime;

/* An open drive or image recorder. */
typedef struct KoDevHandle KoDevHandle;
/* A volume being put together. */
typedef struct KoVolHandle KoVolHandle;

/* ---- Result codes ---- */

enum {
  KO_OK = 0,
  KO_ERR_BUSY = 1,              /* the handle, volume or device is in use */
  KO_ERR_BAD_HANDLE = 2,        /* not a live handle of the right kind, or a window of another process */
  KO_ERR_BAD_POINTER = 3,       /* memory that cannot be read, written or executed */
  KO_ERR_BAD_PARAMETER = 4,     /* a value out of range; the message names it */
  KO_ERR_BAD_REQUEST = 5,       /* not allowed in this state or for this format */
  KO_ERR_NO_MEMORY = 6,         /* out of memory, or a system object could not be made */
  KO_ERR_CANCELLED = 7,         /* a callback asked to stop */
  KO_ERR_INTERNAL = 8,          /* an inconsistency in the library, or a failure of the system */
  KO_ERR_NO_MEDIUM_FAMILY = 10, /* an image recorder's medium type belongs to no family */

  KO_ERR_DEVICE = 100,        /* the drive reported an error */
  KO_ERR_NOT_READY = 101,     /* the drive is not ready */
  KO_ERR_NO_MEDIUM = 102,     /* the drive is empty */
  KO_ERR_CANNOT_RECORD = 103, /* the drive cannot write this type of medium */
  KO_ERR_HARDWARE = 104,      /* a fault of the drive or its bus */
  KO_ERR_DEVICE_IO = 106,     /* the command did not reach the drive */
  KO_ERR_NO_DEVICE = 107,     /* no such drive */
  KO_ERR_DEVICE_ACCESS = 108, /* access to the drive was denied */

  KO_ERR_ALREADY_MOUNTED = 200,    /* a medium is mounted already, or a numbered object is taken or out of range */
  KO_ERR_NOT_MOUNTED = 201,        /* no medium is mounted, or no such numbered object */
  KO_ERR_MEDIUM_STATE = 202,       /* the medium's state refuses the operation */
  KO_ERR_NO_SPACE = 203,           /* not enough room on the medium */
  KO_ERR_UNSUPPORTED_MEDIUM = 204, /* the medium, or what is on it, is not supported */
  KO_ERR_MEDIUM = 205,             /* an unreadable sector, or an address out of range */
  KO_ERR_WRITE = 206,              /* the drive failed to write */
  KO_ERR_COPY = 207,               /* a track could not be copied */
  KO_ERR_RECORDING_REFUSED = 208,  /* this volume cannot be recorded in this way */
  KO_ERR_WRONG_MEDIUM = 209,       /* this volume cannot go onto this type of medium */
  KO_ERR_BLANK = 210,              /* the medium or the sector is blank */
  KO_ERR_NO_TRACK = 211,           /* the medium holds no track */
  KO_ERR_NO_CD_TEXT = 212,         /* the medium's CD-Text is missing or unusable */

  KO_ERR_FILE_NOT_FOUND = 400, /* no such host file or directory */
  KO_ERR_ACCESS_DENIED = 401,  /* a host file may not be opened */
  KO_ERR_TOO_MANY_FILES = 402, /* too many open files, or too many objects for the file system */
  KO_ERR_BAD_FILE = 404,       /* a project, track or MPEG file is malformed or not recognised */
  KO_ERR_FILE_READ = 405,      /* a source could not be read in full */
  KO_ERR_FILE_WRITE = 406,     /* a track file could not be written */
  KO_ERR_FILE_IO = 407,        /* an input or output error on a host file */
  KO_ERR_DISK_FULL = 408,      /* the disk is full, or there is no temporary directory */
  KO_ERR_NAME_TOO_LONG = 409,  /* a name or path is too long or cannot be converted */

  KO_ERR_OBJECT_EXISTS = 503,    /* the volume has an object of that name */
  KO_ERR_OBJECT_NOT_FOUND = 504, /* no such object, an empty name, or the end of an enumeration */
  KO_ERR_BAD_IDENTIFIER = 505,   /* the name breaks the file system's rules */
  KO_ERR_PATH_TOO_LONG = 506,    /* the path is too long for the file system */
  KO_ERR_TOO_DEEP = 507,         /* the directory is nested too deeply for the file system */
  KO_ERR_NOT_A_DIRECTORY = 508,  /* a file stands where a directory is needed, or the reverse */
  KO_ERR_BAD_STRUCTURE = 509,    /* a file system on the medium is damaged */
  KO_ERR_VERIFY = 510,           /* what was read back differs from what was recorded */
  KO_ERR_BAD_CD_TEXT = 511,      /* the CD-Text was not accepted */

  KO_ERR_IMAGE_EXISTS = 600,         /* the image recorder's file exists and is not empty */
  KO_ERR_IMAGE_NOT_FOUND = 601,      /* the image recorder's file does not exist */
  KO_ERR_IMAGE_BAD_PATH = 602,       /* its path holds a wildcard or cannot be converted */
  KO_ERR_IMAGE_IN_USE = 603,         /* it is being written by someone else, or access is denied */
  KO_ERR_IMAGE_DAMAGED = 604,        /* its table of contents is missing or damaged */
  KO_ERR_IMAGE_FORMAT = 605,         /* its table of contents has an unknown format */
  KO_ERR_IMAGE_TOO_MANY_FILES = 606, /* too many files are open to open it */
  KO_ERR_IMAGE_DISK_FULL = 607,      /* the disk that holds it is full */
  KO_ERR_IMAGE_IO = 608,             /* it could not be read or written */
  KO_ERR_IMAGE_BAD_HANDLE = 609,     /* it is not open */
  KO_ERR_IMAGE = 610                 /* any other failure of that file */
};

/* ---- Media ---- */

enum {
  KO_MEDIUM_UNKNOWN = 0,
  KO_MEDIUM_CD_ROM = 1,
  KO_MEDIUM_CD_R = 2,
  KO_MEDIUM_CD_RW = 3,
  KO_MEDIUM_DVD_ROM = 4,
  KO_MEDIUM_DVD_R = 5,
  KO_MEDIUM_DVD_RW = 6, /* recorded sequentially */
  KO_MEDIUM_DVD_RAM = 7,
  KO_MEDIUM_DVD_RAM_WRITE_ONCE = 8,
  KO_MEDIUM_MO_2048 = 9, /* magneto-optical and other random-access discs, by their block size */
  KO_MEDIUM_WORM_2048 = 10,
  KO_MEDIUM_DVD_PLUS_R = 11,
  KO_MEDIUM_DVD_PLUS_RW = 12,
  KO_MEDIUM_DVD_RW_OVERWRITE = 13, /* formatted for restricted overwrite */
  KO_MEDIUM_DVD_PLUS_R_DL = 18,
  KO_MEDIUM_DVD_R_DL = 20,
  KO_MEDIUM_DVD_RW_DL = 21,
  KO_MEDIUM_BD_ROM = 30,
  KO_MEDIUM_BD_R = 31,
  KO_MEDIUM_BD_R_RANDOM = 32,
  KO_MEDIUM_BD_RE = 33,
  KO_MEDIUM_HD_DVD_ROM = 40,
  KO_MEDIUM_HD_DVD_R = 41,
  KO_MEDIUM_HD_DVD_RW = 44,
  KO_MEDIUM_MO_4096 = 50,
  KO_MEDIUM_WORM_4096 = 51,
  KO_MEDIUM_MO_8192 = 52,
  KO_MEDIUM_WORM_8192 = 53
};

/* Asks for the medium type's own block size or capacity. */
#define KO_IMAGE_DEFAULT 0xFFFFFFFFu

/* The medium that an image file or an image recorder stands for. */
typedef struct koImageOptions {
  uint32_t StructLength;
  uint32_t Mode;      /* 0 or 1; both give the same image */
  uint32_t MediaType; /* KO_MEDIUM_... */
  uint32_t BlockSize; /* in bytes, or KO_IMAGE_DEFAULT */
  uint32_t Capacity;  /* in blocks, or KO_IMAGE_DEFAULT */
} koImageOptions;

/* ---- Messages ---- */

enum { KO_MSG_INFO = 0, KO_MSG_WARNING = 1, KO_MSG_ERROR = 2, KO_MSG_PANIC = 3 };

typedef struct koMsgPiece {
  uint64_t Reserved;
  const char* pText;
} koMsgPiece;

typedef struct koMsgPieceW {
  uint64_t Reserved;
  const KoChar16* pText;
} koMsgPieceW;

/* A message is its pieces, joined in order. It is valid until the callback returns. */
typedef struct koMsgInfo {
  uint32_t Severity; /* KO_MSG_... */
  int32_t nPieces;
  const koMsgPiece* pPieces;
} koMsgInfo;

typedef struct koMsgInfoW {
  uint32_t Severity;
  int32_t nPieces;
  const koMsgPieceW* pPieces;
} koMsgInfoW;

/* Runs on the thread whose call sends the message, with that call's window. The answer is not used. */
typedef int32_t (*KoMsgCbFunc)(KoWindow window, const koMsgInfo* message);
typedef int32_t (*KoMsgCbFuncW)(KoWindow window, const koMsgInfoW* message);

/* Sets the one message callback of the process, replacing that of either width; NULL removes it. Without a callback
 * messages go to DLLKO64.LOG in the folder of the program's executable (for a script, that of its interpreter, which
 * is often not writable: the messages are then lost), which each process deletes at its first call unless the setting
 * KeepLogFile is on. A pointer that is not code gives KO_ERR_BAD_POINTER and still removes the old callback.
 *
 * The settings are read at the first call: on Windows from the registry key HKEY_LOCAL_MACHINE\SOFTWARE\Orvel\Orvel
 * Kodeon, on Linux from orvel-kodeon/settings.ini in $XDG_CONFIG_HOME (~/.config when it is not set); then from the
 * INI file beside the program (host.ini for host.exe). What the first lacks is written back to it. */
KO_API KoBool KoRegisterMsgCbFunc(KoWindow window, KoResult* result, KoMsgCbFunc callback);
KO_API KoBool KoRegisterMsgCbFuncW(KoWindow window, KoResult* result, KoMsgCbFuncW callback);

/* ---- Progress ---- */

enum { KO_STAT_NONE = 0, KO_STAT_BEGIN = 1, KO_STAT_RUNNING = 2, KO_STAT_END = 3 };

enum {
  KO_STAT_KIND_RECORDING = 1,
  KO_STAT_KIND_DVD_STREAM = 2, /* analysing an MPEG stream for a DVD */
  KO_STAT_KIND_READING = 3,    /* tracks into files */
  KO_STAT_KIND_ERASING = 5,
  KO_STAT_KIND_VERIFYING = 6,
  KO_STAT_KIND_VIDEO_CD_STREAM = 7 /* analysing an MPEG stream for a Video CD */
};

typedef struct koStatInfo {
  uint32_t State; /* KO_STAT_BEGIN once, KO_STAT_RUNNING, then KO_STAT_END once */
  uint32_t Kind;  /* KO_STAT_KIND_... */
  uint32_t Range;
  uint32_t Position; /* never above Range */
  char Text1[64];
  char Text2[64];
} koStatInfo;

/* Runs on the thread that does the work. A non-zero answer cancels it (KO_ERR_CANCELLED) where that is possible:
 * erasing, and a real recording in a drive, run to their end. */
typedef int32_t (*KoStatCbFunc)(const koStatInfo* status);

/* Sets the status callback for the calls that start afterwards; NULL removes it. A pointer that is not code gives
 * KO_ERR_BAD_POINTER and still removes the old callback. */
KO_API KoBool KoRegisterStatCbFunc(KoWindow window, KoResult* result, KoStatCbFunc callback);

/* ---- The library itself ---- */

typedef struct koModuleInfo {
  char Copyright[64];
  char ProductName[64];
  char Version[32];
  char Reserved[17];
} koModuleInfo;

typedef struct koModuleInfoW {
  KoChar16 Copyright[64];
  KoChar16 ProductName[64];
  KoChar16 Version[32];
  KoChar16 Reserved[17];
} koModuleInfoW;

/* Fills the record, when one is given. */
KO_API KoBool KoGetModuleInfo(KoWindow window, KoResult* result, koModuleInfo* info);
KO_API KoBool KoGetModuleInfoW(KoWindow window, KoResult* result, koModuleInfoW* info);

#ifdef __cplusplus
}
#endif

#endif /* KODEON_CORE_H */
