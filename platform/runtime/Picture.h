#pragma once
// Picture objects: a picture made from an icon handle, optionally owning it (releasing
// the picture then destroys the icon). The image lists copy a picture's icon when it is
// added, so a picture may be released right after.

#include "platform/runtime/FileIcons.h"

#include <QIcon>
#include <memory>

namespace platform {

using HRESULT = qint32;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = qint32(0x80070057u);
inline constexpr HRESULT E_POINTER = qint32(0x80004003u);

inline constexpr quint32 PICTYPE_ICON = 3;

// The picture description record, laid out as the platform's 20 bytes.
struct PICTDESC {
    quint32 cbSizeofstruct = 0;
    quint32 picType = 0;
    HICON hicon = 0;
    quint32 unionWord2 = 0;
    quint32 unionWord3 = 0;
};
static_assert(sizeof(PICTDESC) == 20);

// The interface a picture is asked for.
enum class PictureInterface { IPicture, IDispatch };
inline constexpr PictureInterface IID_IPicture = PictureInterface::IPicture;
inline constexpr PictureInterface IID_IDispatch = PictureInterface::IDispatch;

class Picture {
public:
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    HICON Handle() const { return handle_; }
    quint32 Type() const { return PICTYPE_ICON; }
    bool OwnsHandle() const { return owns_; }
    // The picture as the image lists take it.
    const QIcon& Icon() const { return icon_; }

private:
    friend HRESULT OleCreatePictureIndirect(const PICTDESC*, PictureInterface, bool,
                                            std::unique_ptr<Picture>*);
    Picture(HICON handle, QIcon icon, bool owns)
        : handle_(handle), icon_(std::move(icon)), owns_(owns) {}

    HICON handle_;
    QIcon icon_;
    bool owns_;
};

// Creates a picture from `desc` (only icons are supported). With `fOwn` the picture
// takes ownership of the handle. Returns S_OK and sets *out, or an error code and
// leaves *out empty (a size or type other than an icon's, or a handle that names no
// icon).
HRESULT OleCreatePictureIndirect(const PICTDESC* desc, PictureInterface riid, bool fOwn,
                                 std::unique_ptr<Picture>* out);

} // namespace platform
