#pragma once

#include <QString>

namespace orvelle {

// One list image's cover. No equality: every emitted state is a new object.
class ArtworkState {
public:
    virtual ~ArtworkState() = default;
    [[nodiscard]] virtual QString kind() const = 0;

protected:
    ArtworkState() = default;
};

class ArtworkInitial final : public ArtworkState {
public:
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtworkInitial"); }
};

class ArtworkLoading final : public ArtworkState {
public:
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtworkLoading"); }
};

class ArtworkVisible final : public ArtworkState {
public:
    explicit ArtworkVisible(QString file)
        : _file(std::move(file)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtworkVisible"); }
    // The low-quality cover file's absolute path.
    [[nodiscard]] const QString &file() const { return _file; }

private:
    QString _file;
};

// No message is kept.
class ArtworkError final : public ArtworkState {
public:
    [[nodiscard]] QString kind() const override { return QStringLiteral("ArtworkError"); }
};

} // namespace orvelle
