#include "entries/modPicture.h"

using namespace platform;

std::unique_ptr<Picture> GetFileIcon(const QString& path, qint32 index) {
    if (index < 0 || path.isEmpty())
        return nullptr;
    HICON h = ExtractIconA(0, path, quint32(index));
    if (h < 2) {
        // The association may write into its buffer and number; the caller's path is
        // left alone by handing over a copy of its own.
        QString buffer(path.constData(), path.size());
        quint16 number = 0;
        h = ExtractAssociatedIconA(AppInstance(), buffer, &number);
        if (h < 2)
            return nullptr;
    }
    return IconToPicture(h);
}

std::unique_ptr<Picture> IconToPicture(HICON icon) {
    if (icon == 0)
        return nullptr;
    PICTDESC desc;
    desc.cbSizeofstruct = sizeof(PICTDESC);
    desc.picType = PICTYPE_ICON;
    desc.hicon = icon;
    std::unique_ptr<Picture> picture;
    OleCreatePictureIndirect(&desc, IID_IDispatch, true, &picture);
    // A handle that did not become a picture would have no owner left to release it.
    if (!picture)
        DestroyIcon(icon);
    return picture;
}
