/*
 * Builds a light and a dark theme from fixed values and chooses between them by the desktop's
 * palette. Theme makes both once, in its constructor, then reads the palette and listens for
 * palette changes on the application object. A change runs followDesktop again, which signals only
 * when the flag flips. Font setup stands apart from this, in a static method.
 */
#include "app/theme.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace orvelle {

namespace {

// The brightness is recorded but picks no colour. Theme declares its colours CONSTANT, so QML
// would not reread one that differed between the two themes.
ColorScheme createColorScheme(Brightness brightness) {
    const QColor red(0xF4, 0x43, 0x36);
    ColorScheme c;
    c.brightness = brightness;
    c.primary = QColor(0x00, 0xFF, 0xA2);
    c.onPrimary = QColor(0x1D, 0x1D, 0x1D);
    c.secondary = QColor(0x80, 0x80, 0x80);
    c.onSecondary = Qt::white;
    c.secondaryContainer = QColor(0x1E, 0x1E, 0x1E);
    c.error = red;
    c.onError = Qt::white;
    // The error red at alpha 125 of 255, about half opaque.
    c.errorContainer = QColor(0xF4, 0x43, 0x36, 0x7D);
    c.onErrorContainer = red;
    c.surface = QColor(0x12, 0x12, 0x12);
    c.onSurface = Qt::white;
    c.surfaceContainer = QColor(0x0A, 0x0A, 0x0A);
    c.surfaceContainerHigh = QColor(0x24, 0x24, 0x24);
    c.surfaceContainerHighest = QColor(0x2A, 0x2A, 0x2A);
    c.onSurfaceVariant = Qt::white;
    c.outline = QColor(0x8A, 0x8A, 0x8A);
    c.scrim = QColor::fromRgbF(0, 0, 0, 0.55f);
    return c;
}

TextTheme createTextTheme() {
    return TextTheme{TextStyle{QColor(0xE0, 0xE0, 0xE0), 16}, TextStyle{QColor(0x9E, 0x9E, 0x9E), 14}};
}

TypeScale createTypeScale() {
    // Filled by position, in the order TypeScale declares: caption 12 up to display 28.
    return TypeScale{12, 14, 16, 18, 20, 24, 28};
}

DividerTheme createDividerTheme() {
    return DividerTheme{QColor(0x42, 0x42, 0x42), 32, 1};
}

InputDecorationTheme createInputDecorationTheme() {
    return InputDecorationTheme{QColor(0x21, 0x21, 0x21), 8, QColor(0x9E, 0x9E, 0x9E),
                                QColor(0x9E, 0x9E, 0x9E)};
}

AppBarTheme createAppBarTheme(const ColorScheme &colors) {
    // A QColor never assigned is invalid; the bar then takes the secondary colour.
    const QColor background =
        colors.secondaryContainer.isValid() ? colors.secondaryContainer : colors.secondary;
    return AppBarTheme{background, colors.secondary, Qt::white};
}

ListTileTheme createListTileTheme() {
    return ListTileTheme{8};
}

PlayerTheme createPlayerTheme() {
    QColor muted(Qt::white);
    muted.setAlphaF(0.7f);
    // The shadow is black at alpha 51 of 255, 20%. The last three are track height, inactive track
    // alpha and mini player space.
    return PlayerTheme{Qt::white, muted, QColor(0, 0, 0, 51), QColor(0xFF, 0xC1, 0x07), 7, 77, 100};
}

ThemeData createTheme(Brightness brightness) {
    ThemeData t;
    // Colours come first: the app bar, selection, tab pill and focus rings below are derived from
    // them.
    t.colors = createColorScheme(brightness);
    t.text = createTextTheme();
    t.type = createTypeScale();
    t.divider = createDividerTheme();
    t.input = createInputDecorationTheme();
    t.appBar = createAppBarTheme(t.colors);
    t.listTile = createListTileTheme();
    t.player = createPlayerTheme();
    t.splash = Qt::transparent;
    t.stateLayer = Qt::white;
    t.textSelection = t.colors.primary;
    t.textSelection.setAlphaF(0.4f);
    t.navIndicator = t.colors.secondary;
    // setAlpha counts to 255, so 55 is about 22%; setAlphaF above takes a fraction.
    t.navIndicator.setAlpha(55);
    t.focusRing = t.colors.primary;
    t.focusRingInner = t.colors.surface;
    return t;
}

} // namespace

ThemeData createLightTheme() {
    return createTheme(Brightness::Light);
}
ThemeData createDarkTheme() {
    return createTheme(Brightness::Dark);
}

Theme::Theme(QObject *parent)
    : QObject(parent)
    , _lightTheme(createLightTheme())
    , _darkTheme(createDarkTheme()) {
    // _dark starts out true, so only a light desktop changes it here.
    followDesktop();
    if (qApp)
        qApp->installEventFilter(this);
}

void Theme::installFonts() {
    // Fontconfig would take the warning sign from a monochrome symbol font; the emoji font is
    // asked first for every character the text font lacks.
    const QString text = QStringLiteral("Noto Sans");
    const QString emoji = QStringLiteral("Noto Color Emoji");
    // Asking for the families needs a QGuiApplication to exist already.
    const QStringList families = QFontDatabase::families();
    if (families.contains(emoji))
        QFont::insertSubstitution(text, emoji);
    // Without the text font installed, the application keeps its default font.
    if (families.contains(text)) {
        QFont font(text);
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
}

bool Theme::eventFilter(QObject *watched, QEvent *event) {
    // A filter on the application sees the events of its other objects too, hence the check on
    // watched. The event is passed on, not consumed.
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        followDesktop();
    return QObject::eventFilter(watched, event);
}

void Theme::followDesktop() {
    // Qt 6.4 has no appearance query; the desktop palette's window colour tells it.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // Lightness runs from 0 to 255: a #121212 window gives 18 and is dark, white gives 255 and is
    // light, and exactly 128 counts as light.
    if (dark == _dark)
        return;
    // Set before the signal, so that a slot reading isDark() gets the new value.
    _dark = dark;
    Q_EMIT brightnessChanged();
}

} // namespace orvelle
