/*
 * Makes icon pictures from a checked description, and destroys the icon with the picture when the
 * picture owns it.
 */
#include "platform/runtime/Picture.h"

namespace platform {

Picture::~Picture() {
    if (owns_)
        DestroyIcon(handle_);
}

HRESULT OleCreatePictureIndirect(const PICTDESC* desc, PictureInterface, bool fOwn,
                                 std::unique_ptr<Picture>* out) {
    if (!out)
        return E_POINTER;
    out->reset();
    if (!desc || desc->cbSizeofstruct != sizeof(PICTDESC) || desc->picType != PICTYPE_ICON)
        return E_INVALIDARG;
    QIcon icon = IconOfHandle(desc->hicon);
    if (icon.isNull())
        return E_INVALIDARG;
    // Ownership passes only here: after any earlier return the caller still holds the handle, even
    // with fOwn.
    out->reset(new Picture(desc->hicon, std::move(icon), fOwn));
    return S_OK;
}

} // namespace platform
