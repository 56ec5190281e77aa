#pragma once

#include "app/util/qml_singleton.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

enum class Brightness { Light, Dark };

// Colours by role. Screens take every colour from here, never a literal of their own.
struct ColorScheme {
    // A label only: createColorScheme copies it in and chooses no colour by it.
    Brightness brightness = Brightness::Dark;
    QColor primary;
    // Near-black, because the primary it lies on is a bright green that white would be hard to
    // read against.
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    // Also the app bar's background, as createAppBarTheme takes it from here; changing it
    // recolours the bar too.
    QColor secondaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    // The same red as error but opaque, so it stands out on the half-transparent errorContainer.
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    // Darker than surface (0x0A against 0x12 in each channel), while the two raised ones below are
    // lighter.
    QColor surfaceContainer;
    // Raised surfaces: dialogs, then the track of a switch that is off.
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor onSurfaceVariant;
    QColor outline;
    // The dimming behind a modal dialog.
    QColor scrim;
};

// The defaults, an invalid colour and size 0, are placeholders until createTextTheme fills them
// in.
struct TextStyle {
    QColor color;
    qreal pixelSize = 0;
};

struct TextTheme {
    TextStyle bodyMedium;
    TextStyle bodySmall;
};

// Font pixel sizes from the smallest label to the largest heading.
struct TypeScale {
    // The sizes must keep this order, smallest first, because createTypeScale fills them by
    // position: 12, 14, 16, 18, 20, 24, 28.
    qreal caption = 0;
    qreal label = 0;
    qreal body = 0;
    qreal subtitle = 0;
    qreal title = 0;
    qreal headline = 0;
    qreal display = 0;
};

// Filled by position as well: space is 32 and thickness 1, and since both are qreal, swapping the
// fields would still compile.
struct DividerTheme {
    QColor color;
    qreal space = 0;
    qreal thickness = 0;
};

// Label and hint share one grey today but are separate fields, so either can change alone.
struct InputDecorationTheme {
    QColor fillColor;
    qreal radius = 0;
    QColor labelColor;
    QColor hintColor;
};

struct AppBarTheme {
    QColor background;
    // Taken from the scheme's secondary colour, unlike iconColor, which is a fixed white.
    QColor surfaceTint;
    QColor iconColor;
};

struct ListTileTheme {
    qreal radius = 0;
};

// The player panel paints on the cover's own colours; these are what it lays over them.
struct PlayerTheme {
    QColor onCover;
    QColor onCoverMuted;
    QColor shadow;
    // The record's light on the one song that gets a golden one.
    QColor goldEffect;
    // The seek bar's track: its height and the alpha of the part not yet played.
    qreal trackHeight = 0;
    int trackInactiveAlpha = 0;
    // The room a page leaves at its end while the mini player shows: the card's height and its
    // gap above the tab bar, and a little more, so the page's last row is not under it.
    qreal miniPlayerSpace = 0;
};

struct ThemeData {
    ColorScheme colors;
    TextTheme text;
    TypeScale type;
    DividerTheme divider;
    InputDecorationTheme input;
    AppBarTheme appBar;
    ListTileTheme listTile;
    PlayerTheme player;
    QColor splash;
    // The tint laid over a hovered or pressed control (at its state's opacity).
    QColor stateLayer;
    QColor textSelection;
    // The pill behind the selected tab.
    QColor navIndicator;
    // The keyboard focus outline: an outer line that stands out from the page and an inner line
    // that stands out from a control filled in the primary colour, so one of the two always shows.
    QColor focusRing;
    QColor focusRingInner;
};

// The two themes carry the same colours and settings; only the declared brightness differs.
[[nodiscard]] ThemeData createLightTheme();
[[nodiscard]] ThemeData createDarkTheme();

// The active theme for QML. Colours are constant; `dark` follows the desktop's appearance.
class Theme : public QObject, public QmlSingleton<Theme> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY brightnessChanged)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor onSecondary READ onSecondary CONSTANT)
    Q_PROPERTY(QColor secondaryContainer READ secondaryContainer CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor errorContainer READ errorContainer CONSTANT)
    Q_PROPERTY(QColor onErrorContainer READ onErrorContainer CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceContainer READ surfaceContainer CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHigh READ surfaceContainerHigh CONSTANT)
    Q_PROPERTY(QColor surfaceContainerHighest READ surfaceContainerHighest CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)
    Q_PROPERTY(QColor bodyMediumColor READ bodyMediumColor CONSTANT)
    Q_PROPERTY(qreal bodyMediumSize READ bodyMediumSize CONSTANT)
    Q_PROPERTY(QColor bodySmallColor READ bodySmallColor CONSTANT)
    Q_PROPERTY(qreal bodySmallSize READ bodySmallSize CONSTANT)
    Q_PROPERTY(qreal fontSizeCaption READ fontSizeCaption CONSTANT)
    Q_PROPERTY(qreal fontSizeLabel READ fontSizeLabel CONSTANT)
    Q_PROPERTY(qreal fontSizeBody READ fontSizeBody CONSTANT)
    Q_PROPERTY(qreal fontSizeSubtitle READ fontSizeSubtitle CONSTANT)
    Q_PROPERTY(qreal fontSizeTitle READ fontSizeTitle CONSTANT)
    Q_PROPERTY(qreal fontSizeHeadline READ fontSizeHeadline CONSTANT)
    Q_PROPERTY(qreal fontSizeDisplay READ fontSizeDisplay CONSTANT)
    Q_PROPERTY(QColor dividerColor READ dividerColor CONSTANT)
    Q_PROPERTY(qreal dividerSpace READ dividerSpace CONSTANT)
    Q_PROPERTY(qreal dividerThickness READ dividerThickness CONSTANT)
    Q_PROPERTY(QColor inputFill READ inputFill CONSTANT)
    Q_PROPERTY(qreal inputRadius READ inputRadius CONSTANT)
    Q_PROPERTY(QColor inputLabel READ inputLabel CONSTANT)
    Q_PROPERTY(QColor inputHint READ inputHint CONSTANT)
    Q_PROPERTY(QColor appBarBackground READ appBarBackground CONSTANT)
    Q_PROPERTY(QColor appBarSurfaceTint READ appBarSurfaceTint CONSTANT)
    Q_PROPERTY(QColor appBarIcon READ appBarIcon CONSTANT)
    Q_PROPERTY(qreal listTileRadius READ listTileRadius CONSTANT)
    Q_PROPERTY(QColor splash READ splash CONSTANT)
    Q_PROPERTY(QColor stateLayerColor READ stateLayerColor CONSTANT)
    Q_PROPERTY(QColor selectionColor READ selectionColor CONSTANT)
    Q_PROPERTY(QColor navIndicatorColor READ navIndicatorColor CONSTANT)
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)
    Q_PROPERTY(QColor focusRingInner READ focusRingInner CONSTANT)
    Q_PROPERTY(int brightnessAnimationMs READ brightnessAnimationMs CONSTANT)
    Q_PROPERTY(QColor playerOnCover READ playerOnCover CONSTANT)
    Q_PROPERTY(QColor playerOnCoverMuted READ playerOnCoverMuted CONSTANT)
    Q_PROPERTY(QColor playerShadow READ playerShadow CONSTANT)
    Q_PROPERTY(QColor playerGoldEffect READ playerGoldEffect CONSTANT)
    Q_PROPERTY(qreal playerTrackHeight READ playerTrackHeight CONSTANT)
    Q_PROPERTY(int playerTrackInactiveAlpha READ playerTrackInactiveAlpha CONSTANT)
    Q_PROPERTY(qreal miniPlayerSpace READ miniPlayerSpace CONSTANT)

public:
    // The parent has no default value on purpose of the QML singleton rule: with one, Theme would
    // be default-constructible and the static_assert in QmlSingleton::create would stop the build.
    explicit Theme(QObject *parent);

    // The application font, with colour emoji for the characters it lacks ("⚠️").
    static void installFonts();

    [[nodiscard]] const ThemeData &data() const { return _dark ? _darkTheme : _lightTheme; }
    [[nodiscard]] bool isDark() const { return _dark; }
    [[nodiscard]] QColor primary() const { return data().colors.primary; }
    [[nodiscard]] QColor onPrimary() const { return data().colors.onPrimary; }
    [[nodiscard]] QColor secondary() const { return data().colors.secondary; }
    [[nodiscard]] QColor onSecondary() const { return data().colors.onSecondary; }
    [[nodiscard]] QColor secondaryContainer() const { return data().colors.secondaryContainer; }
    [[nodiscard]] QColor error() const { return data().colors.error; }
    [[nodiscard]] QColor onError() const { return data().colors.onError; }
    [[nodiscard]] QColor errorContainer() const { return data().colors.errorContainer; }
    [[nodiscard]] QColor onErrorContainer() const { return data().colors.onErrorContainer; }
    [[nodiscard]] QColor surface() const { return data().colors.surface; }
    [[nodiscard]] QColor onSurface() const { return data().colors.onSurface; }
    [[nodiscard]] QColor surfaceContainer() const { return data().colors.surfaceContainer; }
    [[nodiscard]] QColor surfaceContainerHigh() const { return data().colors.surfaceContainerHigh; }
    [[nodiscard]] QColor surfaceContainerHighest() const { return data().colors.surfaceContainerHighest; }
    [[nodiscard]] QColor onSurfaceVariant() const { return data().colors.onSurfaceVariant; }
    [[nodiscard]] QColor outline() const { return data().colors.outline; }
    [[nodiscard]] QColor scrim() const { return data().colors.scrim; }
    [[nodiscard]] QColor bodyMediumColor() const { return data().text.bodyMedium.color; }
    [[nodiscard]] qreal bodyMediumSize() const { return data().text.bodyMedium.pixelSize; }
    [[nodiscard]] QColor bodySmallColor() const { return data().text.bodySmall.color; }
    [[nodiscard]] qreal bodySmallSize() const { return data().text.bodySmall.pixelSize; }
    [[nodiscard]] qreal fontSizeCaption() const { return data().type.caption; }
    [[nodiscard]] qreal fontSizeLabel() const { return data().type.label; }
    [[nodiscard]] qreal fontSizeBody() const { return data().type.body; }
    [[nodiscard]] qreal fontSizeSubtitle() const { return data().type.subtitle; }
    [[nodiscard]] qreal fontSizeTitle() const { return data().type.title; }
    [[nodiscard]] qreal fontSizeHeadline() const { return data().type.headline; }
    [[nodiscard]] qreal fontSizeDisplay() const { return data().type.display; }
    [[nodiscard]] QColor dividerColor() const { return data().divider.color; }
    [[nodiscard]] qreal dividerSpace() const { return data().divider.space; }
    [[nodiscard]] qreal dividerThickness() const { return data().divider.thickness; }
    [[nodiscard]] QColor inputFill() const { return data().input.fillColor; }
    [[nodiscard]] qreal inputRadius() const { return data().input.radius; }
    [[nodiscard]] QColor inputLabel() const { return data().input.labelColor; }
    [[nodiscard]] QColor inputHint() const { return data().input.hintColor; }
    [[nodiscard]] QColor appBarBackground() const { return data().appBar.background; }
    [[nodiscard]] QColor appBarSurfaceTint() const { return data().appBar.surfaceTint; }
    [[nodiscard]] QColor appBarIcon() const { return data().appBar.iconColor; }
    [[nodiscard]] qreal listTileRadius() const { return data().listTile.radius; }
    [[nodiscard]] QColor splash() const { return data().splash; }
    [[nodiscard]] QColor stateLayerColor() const { return data().stateLayer; }
    [[nodiscard]] QColor selectionColor() const { return data().textSelection; }
    [[nodiscard]] QColor navIndicatorColor() const { return data().navIndicator; }
    [[nodiscard]] QColor focusRing() const { return data().focusRing; }
    [[nodiscard]] QColor focusRingInner() const { return data().focusRingInner; }
    [[nodiscard]] int brightnessAnimationMs() const { return 200; }
    [[nodiscard]] QColor playerOnCover() const { return data().player.onCover; }
    [[nodiscard]] QColor playerOnCoverMuted() const { return data().player.onCoverMuted; }
    [[nodiscard]] QColor playerShadow() const { return data().player.shadow; }
    [[nodiscard]] QColor playerGoldEffect() const { return data().player.goldEffect; }
    [[nodiscard]] qreal playerTrackHeight() const { return data().player.trackHeight; }
    [[nodiscard]] int playerTrackInactiveAlpha() const { return data().player.trackInactiveAlpha; }
    [[nodiscard]] qreal miniPlayerSpace() const { return data().player.miniPlayerSpace; }

Q_SIGNALS:
    // Emitted only when the flag really flips, not for every palette change. It carries no value;
    // listeners read isDark().
    void brightnessChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs once in the constructor and again for each palette change the event filter sees.
    void followDesktop();

    // Both are built in the constructor and not assigned again, so switching costs no more than
    // flipping the flag, and references from data() last as long as the Theme.
    ThemeData _lightTheme;
    ThemeData _darkTheme;
    // Dark until the constructor has read the palette. On a light desktop that first reading flips
    // it and emits before anyone can have connected, which is harmless as later readers get the
    // settled value.
    bool _dark = true;
};

} // namespace orvelle
