#pragma once

// Waits for a condition while the event loop runs, then checks it, as Qt's QTRY_* macros do.
// Qt 6.8's QTRY_IMPL keeps the timeout's std::chrono count in an int, which -Wconversion rejects
// at every use, whatever the timeout's type; QTest::qWaitFor takes an int on 6.4 and 6.8 alike.

#include <QTest>

#define TRY_VERIFY2_WITH_TIMEOUT(expr, message, timeoutMs)                                                             \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(expr); }, timeoutMs);                                     \
        QVERIFY2(expr, message);                                                                                       \
    } while (false)

#define TRY_VERIFY_WITH_TIMEOUT(expr, timeoutMs)                                                                       \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return static_cast<bool>(expr); }, timeoutMs);                                     \
        QVERIFY(expr);                                                                                                 \
    } while (false)

#define TRY_COMPARE_WITH_TIMEOUT(actual, expected, timeoutMs)                                                          \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, timeoutMs);                                      \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)

#define TRY_VERIFY(expr) TRY_VERIFY_WITH_TIMEOUT(expr, 5000)
#define TRY_VERIFY2(expr, message) TRY_VERIFY2_WITH_TIMEOUT(expr, message, 5000)
#define TRY_COMPARE(actual, expected) TRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
