#pragma once

#include <QColor>
#include <QObject>

namespace orvelle {

enum class Brightness { Light, Dark };

// Colours by role. Screens take every colour from here, never a literal of their own.
struct ColorScheme {
    Brightness brightness = Brightness::Dark;
    QColor primary;
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor surface;
    QColor onSurface;
    QColor surfaceContainer;
    QColor onSurfaceVariant;
};

struct TextStyle {
    QColor color;
    qreal pixelSize = 0;
};

struct TextTheme {
    TextStyle bodyMedium;
    TextStyle bodySmall;
};

struct DividerTheme {
    QColor color;
    qreal space = 0;
    qreal thickness = 0;
};

struct InputDecorationTheme {
    QColor fillColor;
    qreal radius = 0;
    QColor labelColor;
    QColor hintColor;
};

struct AppBarTheme {
    QColor background;
    QColor surfaceTint;
    QColor iconColor;
};

struct ListTileTheme {
    qreal radius = 0;
};

struct ThemeData {
    ColorScheme colors;
    TextTheme text;
    DividerTheme divider;
    InputDecorationTheme input;
    AppBarTheme appBar;
    ListTileTheme listTile;
    QColor splash;
};

// The two themes carry the same colours and settings; only the declared brightness differs.
[[nodiscard]] ThemeData createLightTheme();
[[nodiscard]] ThemeData createDarkTheme();

// The active theme for QML. Colours are constant; `dark` follows the desktop's appearance.
class Theme : public QObject {
    Q_OBJECT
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
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor bodyMediumColor READ bodyMediumColor CONSTANT)
    Q_PROPERTY(qreal bodyMediumSize READ bodyMediumSize CONSTANT)
    Q_PROPERTY(QColor bodySmallColor READ bodySmallColor CONSTANT)
    Q_PROPERTY(qreal bodySmallSize READ bodySmallSize CONSTANT)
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
    Q_PROPERTY(int brightnessAnimationMs READ brightnessAnimationMs CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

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
    [[nodiscard]] QColor onSurfaceVariant() const { return data().colors.onSurfaceVariant; }
    [[nodiscard]] QColor bodyMediumColor() const { return data().text.bodyMedium.color; }
    [[nodiscard]] qreal bodyMediumSize() const { return data().text.bodyMedium.pixelSize; }
    [[nodiscard]] QColor bodySmallColor() const { return data().text.bodySmall.color; }
    [[nodiscard]] qreal bodySmallSize() const { return data().text.bodySmall.pixelSize; }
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
    [[nodiscard]] int brightnessAnimationMs() const { return 200; }

Q_SIGNALS:
    void brightnessChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followDesktop();

    ThemeData _lightTheme;
    ThemeData _darkTheme;
    bool _dark = true;
};

} // namespace orvelle
