"""A Python host that binds the library with ctypes, writes an image of a folder and ends as a script does, without
closing anything that it did not open:

    python3 python_host.py LIBRARY FOLDER IMAGE
"""
import ctypes
import sys

KO_FORMAT_DATA = 14
KO_FS_ISO9660, KO_FS_JOLIET, KO_FS_UDF = 0x2, 0x4, 0x8
KO_MEDIUM_BD_R = 31
KO_IMAGE_DEFAULT = 0xFFFFFFFF
KO_ACTION_FAIL = 0
VOLUME_OPTIONS_SIZE = 200  # the largest of the formats' options, behind StructLength and Format


class DataOptions(ctypes.Structure):
    _fields_ = [("FileSystems", ctypes.c_uint32), ("VolumeSetSize", ctypes.c_uint32),
                ("VolumeSequenceNo", ctypes.c_uint32), ("VolumeSetId", ctypes.c_char * 129),
                ("VolumeId", ctypes.c_char * 33), ("CatalogueNo", ctypes.c_char * 14), ("DataMode", ctypes.c_uint32)]


class VolOptions(ctypes.Structure):
    _fields_ = [("StructLength", ctypes.c_uint32), ("Format", ctypes.c_uint32), ("Data", DataOptions),
                ("Rest", ctypes.c_ubyte * (VOLUME_OPTIONS_SIZE - 8 - ctypes.sizeof(DataOptions)))]


class AddObject(ctypes.Structure):
    _fields_ = [("StructLength", ctypes.c_uint32), ("pSource", ctypes.c_char_p), ("pTargetDir", ctypes.c_char_p),
                ("pName", ctypes.c_char_p), ("Action", ctypes.c_int32), ("Options", ctypes.c_uint32)]


class ImageOptions(ctypes.Structure):
    _fields_ = [("StructLength", ctypes.c_uint32), ("Mode", ctypes.c_uint32), ("MediaType", ctypes.c_uint32),
                ("BlockSize", ctypes.c_uint32), ("Capacity", ctypes.c_uint32)]


def main(library_path, folder, image):
    library = ctypes.CDLL(library_path)
    library.KoVolCreate.restype = ctypes.c_void_p
    library.KoVolCreate.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32), ctypes.POINTER(VolOptions)]
    for name, options in (("KoVolAddDirContentsSub", ctypes.POINTER(AddObject)),
                          ("KoVolWriteToImage", ctypes.c_char_p)):
        getattr(library, name).argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_uint32), ctypes.c_void_p, options]
    library.KoVolWriteToImage.argtypes += [ctypes.POINTER(ImageOptions)]

    result = ctypes.c_uint32(0)
    options = VolOptions(StructLength=ctypes.sizeof(VolOptions), Format=KO_FORMAT_DATA,
                         Data=DataOptions(FileSystems=KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF))
    volume = library.KoVolCreate(None, ctypes.byref(result), ctypes.byref(options))
    contents = AddObject(StructLength=ctypes.sizeof(AddObject), pSource=folder.encode(), Action=KO_ACTION_FAIL)
    disc = ImageOptions(StructLength=ctypes.sizeof(ImageOptions), MediaType=KO_MEDIUM_BD_R,
                        BlockSize=KO_IMAGE_DEFAULT, Capacity=KO_IMAGE_DEFAULT)
    if not (volume and library.KoVolAddDirContentsSub(None, ctypes.byref(result), volume, ctypes.byref(contents))
            and library.KoVolWriteToImage(None, ctypes.byref(result), volume, image.encode(), ctypes.byref(disc))):
        sys.exit(f"the image cannot be written: result {result.value}")
    # The volume stays open, as it does in many a script.


if __name__ == "__main__":
    main(*sys.argv[1:])
