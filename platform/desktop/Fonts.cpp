/*
 * Maps the Japanese faces the forms name onto an installed Gothic font and gets fontconfig started
 * early on a thread. The mapping lives in QFont's substitution table, which the whole application
 * shares. FormFont fills that table before it builds its font, while SubstituteFamily just reads
 * it and so depends on an earlier InstallFontSubstitutions.
 */
#include "platform/desktop/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

#include <dlfcn.h>

namespace platform {
namespace {

// Japanese Gothic families, best first.
const QStringList proportionalGothics = {
    QStringLiteral("IPAPGothic"),       QStringLiteral("IPA Pゴシック"),
    QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Source Han Sans JP"),
    QStringLiteral("VL PGothic"),       QStringLiteral("TakaoPGothic"),
    QStringLiteral("IPAexGothic"),      QStringLiteral("IPAGothic"),
    QStringLiteral("Droid Sans Japanese")};
const QStringList fixedGothics = {
    QStringLiteral("IPAGothic"),         QStringLiteral("IPAゴシック"),
    QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
    QStringLiteral("TakaoGothic"),       QStringLiteral("IPAexGothic")};

const QStringList proportionalFaces = {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                       QStringLiteral("ＭＳ ＵＩ ゴシック"),
                                       QStringLiteral("MS UI Gothic")};
const QStringList fixedFaces = {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic")};

// Goes through all of `wanted` before it looks at `others`, so the last fixed-pitch choice still
// beats the best proportional one when a fixed font is sought. The font database needs the
// QGuiApplication to exist. Empty when neither list has an installed family.
QString firstInstalled(const QStringList& wanted, const QStringList& others) {
    const QStringList families = QFontDatabase::families(QFontDatabase::Japanese);
    for (const QStringList* list : {&wanted, &others})
        for (const QString& name : *list)
            if (families.contains(name, Qt::CaseInsensitive))
                return name;
    return QString();
}

} // namespace

FontConfigWarmUp::FontConfigWarmUp() {
    // Through the library Qt has loaded already: nothing is loaded or linked for it.
    void* lib = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    using Init = int (*)();
    // With RTLD_NOLOAD a library not yet in the process gives null; then no thread starts and the
    // object does nothing.
    const auto init = lib ? reinterpret_cast<Init>(dlsym(lib, "FcInit")) : nullptr;
    if (init)
        thread_ = std::thread(init);
    // Gives back just the reference taken above; the library stays mapped for the thread through
    // the one that loaded it.
    if (lib)
        dlclose(lib);
}

FontConfigWarmUp::~FontConfigWarmUp() {
    // A std::thread destroyed while joinable ends the program, so the destructor waits for
    // fontconfig to finish.
    if (thread_.joinable())
        thread_.join();
}

void InstallFontSubstitutions() {
    const QString proportional = firstInstalled(proportionalGothics, fixedGothics);
    const QString fixed = firstInstalled(fixedGothics, proportionalGothics);
    // The table is keyed by family name, so the full-width and the Latin spelling each need their
    // own entry.
    for (const QString& face : proportionalFaces)
        if (!proportional.isEmpty() && QFont::substitute(face) != proportional)
            QFont::insertSubstitution(face, proportional);
    for (const QString& face : fixedFaces)
        if (!fixed.isEmpty() && QFont::substitute(face) != fixed)
            QFont::insertSubstitution(face, fixed);
}

QFont FormFont() {
    InstallFontSubstitutions();
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setStyleHint(QFont::SansSerif);
    const QFont app = QGuiApplication::font();
    // A QFont has its size in points or in pixels, and the other one reads -1. For an application
    // font set to 13 pixels the first test fails and the 13 pixels are copied.
    if (app.pointSizeF() > 0)
        f.setPointSizeF(app.pointSizeF());
    else if (app.pixelSize() > 0)
        f.setPixelSize(app.pixelSize());
    return f;
}

QString SubstituteFamily(const QString& face) {
    // QFont::substitute hands back the face itself when the table has no entry for it, which is
    // turned into the empty text here.
    const QString s = QFont::substitute(face);
    return s.compare(face, Qt::CaseInsensitive) == 0 ? QString() : s;
}

} // namespace platform
