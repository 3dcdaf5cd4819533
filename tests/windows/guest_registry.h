/* The registry calls and numbers of the test programs that keep a game's
   settings there. Included by the programs by its repository path, after
   guest_report.h. */

typedef void* HANDLE;

__declspec(dllimport) long __stdcall RegCreateKeyExA(HANDLE key, const char* sub_key, dword_t reserved, char* class_name,
                                                     dword_t options, dword_t access, void* security, HANDLE* result,
                                                     dword_t* disposition);
__declspec(dllimport) long __stdcall RegSetValueExA(HANDLE key, const char* name, dword_t reserved, dword_t type,
                                                    const void* data, dword_t size);
__declspec(dllimport) long __stdcall RegQueryValueExA(HANDLE key, const char* name, dword_t* reserved, dword_t* type,
                                                      void* data, dword_t* size);
__declspec(dllimport) long __stdcall RegCloseKey(HANDLE key);

#define HKEY_CURRENT_USER ((HANDLE)0x80000001)
#define REG_BINARY 3
#define REG_DWORD 4
