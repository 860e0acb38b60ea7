// Start at log-on against Wine's real registry: the value under HKLM's Run key. The Run key is
// saved before each test and put back after it.
#include "RecordingApi.h"
#include "RunKeyRegistration.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace veltrano::win32;

namespace {

// The helpers below write to the same key and value the class uses, but through the registry
// functions directly, so its reading and writing are checked independently.
const wchar_t *const RunKey = RunKeyRegistration::RunKeyPath;
const wchar_t *const Value = RunKeyRegistration::ValueName;

// Keeps the type and the raw bytes, so that a value of whatever type can be put back just as it
// was read.
struct StoredValue
{
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

// No result means the key could not be opened; an empty list means the key is there without
// values. TearDown relies on the difference to decide whether to create the key again.
std::optional<std::vector<StoredValue>> ReadRunKey()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<StoredValue> values;
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        // Both lengths are read and overwritten by RegEnumValueW, so they must be set to the full
        // buffer size on every turn. The name length comes back without the terminating zero.
        DWORD nameLength = 16384;
        BYTE data[65536];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS)
            break;
        values.push_back({std::wstring(name, nameLength), type, std::vector<BYTE>(data, data + size)});
    }
    RegCloseKey(key);
    return values;
}

// Creates the key when it is missing. The assertions need a function returning void, and a failed
// one leaves only this helper, not the calling test.
void SetRaw(const wchar_t *name, DWORD type, const void *data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, RunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetString(const wchar_t *name, const std::wstring &text)
{
    // The size is in bytes and counts the terminating zero: for L"ab" it is (2 + 1) * 2 = 6.
    SetRaw(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// The value as stored: its type and its bytes.
std::optional<StoredValue> Stored(const wchar_t *name)
{
    if (const auto values = ReadRunKey()) {
        for (const StoredValue &value : *values) {
            // Registry value names ignore case, so the search does too; the returned name keeps
            // the case it was stored with.
            if (_wcsicmp(value.name.c_str(), name) == 0)
                return value;
        }
    }
    return std::nullopt;
}

std::vector<BYTE> Utf16WithZero(const std::wstring &text)
{
    const auto *bytes = reinterpret_cast<const BYTE *>(text.c_str());
    return std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

void DeleteRunKey()
{
    const LSTATUS status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, RunKey);
    // A key that was not there is as good as deleted.
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << status;
    // The result is not checked, since the key may already be gone.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, RunKey);
}

class RunKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before our value is deleted, or a value that was there before the test would
        // not be put back.
        m_saved = ReadRunKey();
        // Every test starts without our value.
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, Value);
            RegCloseKey(key);
        }
    }

    void TearDown() override
    {
        // Clearing the whole key also takes away what a test added, such as L"Neighbour". If there
        // was no key before the test, none is left after it.
        DeleteRunKey();
        if (!m_saved)
            return;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, RunKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (const StoredValue &value : *m_saved)
            RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                           static_cast<DWORD>(value.data.size()));
        RegCloseKey(key);
    }

    RunKeyRegistration m_store{RealWin32Api()};

private:
    std::optional<std::vector<StoredValue>> m_saved;
};

TEST_F(RunKeyTest, AbsentValueReadsAsAbsentAndRemovingItChangesNothing)
{
    SetString(L"Neighbour", L"C:\\other.exe");
    // Read after the neighbour is added, so the sizes compared at the end differ only if remove()
    // adds or deletes something.
    const auto before = ReadRunKey();
    EXPECT_FALSE(m_store.exists());
    EXPECT_EQ(m_store.registeredExecutable(), L"");
    const Win32Result result = m_store.remove();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.message, L"");
    ASSERT_TRUE(before && ReadRunKey());
    EXPECT_EQ(ReadRunKey()->size(), before->size());
}

TEST_F(RunKeyTest, WriteStoresTheQuotedPathAsAString)
{
    const std::wstring path = L"C:\\Program Files\\Veltrano 3\\veltrano.exe";
    ASSERT_TRUE(m_store.write(path).ok);

    const auto stored = Stored(Value);
    ASSERT_TRUE(stored);
    // Spelled out instead of using Value, so that a change of the constant is noticed here.
    EXPECT_EQ(stored->name, L"VazuDozavere");
    EXPECT_EQ(stored->type, DWORD(REG_SZ));
    // Quoted, so that a path with blanks starts this program and nothing else; with the
    // terminating zero.
    EXPECT_EQ(stored->data, Utf16WithZero(L"\"C:\\Program Files\\Veltrano 3\\veltrano.exe\""));

    EXPECT_TRUE(m_store.exists());
    // The quotes belong to the stored form only; reading gives the bare path back.
    EXPECT_EQ(m_store.registeredExecutable(), path);
}

TEST_F(RunKeyTest, PresentValueIsReadAndRepointed)
{
    SetString(Value, L"\"D:\\old place\\veltrano.exe\"");
    EXPECT_TRUE(m_store.exists());
    EXPECT_EQ(m_store.registeredExecutable(), L"D:\\old place\\veltrano.exe");

    ASSERT_TRUE(m_store.write(L"C:\\new\\veltrano.exe").ok);
    EXPECT_EQ(m_store.registeredExecutable(), L"C:\\new\\veltrano.exe");
    EXPECT_EQ(Stored(Value)->data, Utf16WithZero(L"\"C:\\new\\veltrano.exe\""));
}

TEST_F(RunKeyTest, AValueOfAnyTypeExistsAndIsReplacedByAString)
{
    const DWORD number = 7;
    SetRaw(Value, REG_DWORD, &number, sizeof number);
    EXPECT_TRUE(m_store.exists());
    // An empty path does not mean that the value is absent: a number exists but holds no path.
    // Callers need exists() to tell the two apart.
    EXPECT_EQ(m_store.registeredExecutable(), L"");

    ASSERT_TRUE(m_store.write(L"C:\\veltrano.exe").ok);
    EXPECT_EQ(Stored(Value)->type, DWORD(REG_SZ));
    EXPECT_EQ(m_store.registeredExecutable(), L"C:\\veltrano.exe");
}

TEST_F(RunKeyTest, AnUnquotedPathIsReadWhole)
{
    SetString(Value, L"C:\\Program Files\\veltrano.exe");
    // Without quotes the blank is part of the path; cutting there would give C:\Program.
    EXPECT_EQ(m_store.registeredExecutable(), L"C:\\Program Files\\veltrano.exe");
}

TEST_F(RunKeyTest, RemoveDeletesOnlyOurValue)
{
    SetString(L"Neighbour", L"C:\\other.exe");
    ASSERT_TRUE(m_store.write(L"C:\\veltrano.exe").ok);
    ASSERT_TRUE(m_store.exists());

    EXPECT_TRUE(m_store.remove().ok);
    EXPECT_FALSE(m_store.exists());
    EXPECT_FALSE(Stored(Value));
    EXPECT_TRUE(Stored(L"Neighbour"));
    // Twice is no failure.
    EXPECT_TRUE(m_store.remove().ok);
}

TEST_F(RunKeyTest, MissingKeyReadsAsAbsentAndIsCreatedByWrite)
{
    DeleteRunKey();
    ASSERT_FALSE(ReadRunKey());
    EXPECT_FALSE(m_store.exists());
    EXPECT_EQ(m_store.registeredExecutable(), L"");
    EXPECT_TRUE(m_store.remove().ok);
    ASSERT_FALSE(ReadRunKey()) << "removing must not create the key";

    ASSERT_TRUE(m_store.write(L"C:\\veltrano.exe").ok);
    EXPECT_TRUE(ReadRunKey());
    EXPECT_TRUE(m_store.exists());
}

// The real registry behind a table that notes the access each opening asks for, and can
// refuse writing the way a user without rights to HKLM is refused.
std::vector<REGSAM> g_access;
// Global because the two functions below are plain functions in the table. It must be false again
// after each restricted test.
bool g_refuseWriting = false;

LSTATUS WINAPI NotingOpen(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    g_access.push_back(access);
    // KEY_READ is 0x20019 and contains neither bit (0x2 and 0x4), so reading still gets through.
    // The access is noted before the refusal, so refused attempts are listed too.
    if (g_refuseWriting && (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)))
        return ERROR_ACCESS_DENIED;
    return RegOpenKeyExW(key, subKey, options, access, result);
}

LSTATUS WINAPI NotingCreate(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition)
{
    g_access.push_back(access);
    // Refused whatever access is asked for, since this call may create the key.
    if (g_refuseWriting)
        return ERROR_ACCESS_DENIED;
    return RegCreateKeyExW(key, subKey, reserved, keyClass, options, access, security, result, disposition);
}

class RestrictedRunKeyTest : public RunKeyTest
{
protected:
    RestrictedRunKeyTest()
    {
        m_api.RegOpenKeyExW = &NotingOpen;
        m_api.RegCreateKeyExW = &NotingCreate;
        g_access.clear();
        g_refuseWriting = true;
    }
    // Runs after each test, passed or failed, so the refusal does not reach later tests.
    ~RestrictedRunKeyTest() override { g_refuseWriting = false; }

    // A copy of the real table, so the replaced entries do not affect m_store.
    Win32Api m_api = RealWin32Api();
    // Declared after m_api because it is constructed from it.
    RunKeyRegistration m_restricted{m_api};
};

TEST_F(RestrictedRunKeyTest, ReadingNeedsOnlyReadAccess)
{
    // SetString calls the registry directly, so it works despite the refusal and adds nothing to
    // g_access.
    SetString(Value, L"\"C:\\veltrano.exe\"");
    EXPECT_TRUE(m_restricted.exists());
    EXPECT_EQ(m_restricted.registeredExecutable(), L"C:\\veltrano.exe");
    // Without this the loop would pass on an empty list and prove nothing.
    ASSERT_FALSE(g_access.empty());
    for (const REGSAM access : g_access)
        EXPECT_EQ(access, REGSAM(KEY_READ));
}

TEST_F(RestrictedRunKeyTest, RefusedChangesAreReportedWithTheSystemText)
{
    const Win32Result written = m_restricted.write(L"C:\\veltrano.exe");
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(written.code, DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(written.message, L"Access denied.");
    EXPECT_FALSE(Stored(Value));

    // Put there directly, so that remove() finds something to delete and has to ask for write
    // access.
    SetString(Value, L"\"C:\\veltrano.exe\"");
    const Win32Result removed = m_restricted.remove();
    EXPECT_FALSE(removed.ok);
    EXPECT_EQ(removed.message, L"Access denied.");
    EXPECT_TRUE(Stored(Value));
}

// Asking for write access before looking would turn the removal of an absent value into a refusal
// for a user without rights.
TEST_F(RestrictedRunKeyTest, RemovingWhatIsNotThereNeedsNoWriteAccess)
{
    EXPECT_TRUE(m_restricted.remove().ok);
    for (const REGSAM access : g_access)
        EXPECT_EQ(access, REGSAM(KEY_READ));
}

} // namespace
