#pragma once

#include "http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>

#include <optional>

namespace orvelle::refserver {

// One rule: which requests it catches and what it does to their answers.
struct FaultRule {
    int id = 0;
    QString pattern; // glob on the decoded path: '*' any run of characters, '?' one character
    QRegularExpression regex;
    QByteArray method; // empty: any method

    std::optional<int> status; // answer with this instead of the real handler
    QByteArray body;
    QByteArray contentType;
    int delayMs = 0;
    bool close = false;
    bool truncate = false;
    qint64 truncateAfter = -1;
    qint64 stallAfter = -1;
    bool malformedJson = false;
    std::optional<Transfer> transfer;
    qint64 padBytes = 0;
    qint64 dripBytes = 0;
    int dripEveryMs = 0;

    int remaining = 1; // -1: until cleared
    int hits = 0;
    QJsonObject source;

    // Reads a rule; on failure returns nothing and fills `error`.
    static std::optional<FaultRule> fromJson(const QJsonObject &json, QString *error);
    [[nodiscard]] QJsonObject toJson() const;
};

class FaultInjector {
public:
    int add(FaultRule rule);
    void clear();
    // The first live rule for this request, counted as used; nothing when no rule applies.
    std::optional<FaultRule> take(const HttpRequest &request);
    [[nodiscard]] QJsonArray toJson() const;

    // Changes an answer as the rule says (everything except the delay and the injected status).
    static void shape(HttpResponse &response, const FaultRule &rule);
    static HttpResponse injectedAnswer(const FaultRule &rule);

private:
    QList<FaultRule> _rules;
    int _nextId = 1;
};

} // namespace orvelle::refserver
