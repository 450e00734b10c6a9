<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>cli</name>
    <message>
        <source>--lang 只能是 zh、en 或 system：%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>codex</name>
    <message>
        <source>你的 config.toml 用內嵌或點號寫法設定 %1，工具沒辦法安全地修改它。
請改成 %1 這種表頭寫法後再切換。</source>
        <translation>Your config.toml sets %1 as an inline table or with dotted keys, which Tollvane cannot change safely.
Rewrite it as a %1 table header, then switch again.</translation>
    </message>
    <message>
        <source>config.toml 的 profile = &quot;%1&quot; 會蓋過最上層的設定，已一併改寫 %2 的 %3</source>
        <translation>profile = &quot;%1&quot; in config.toml overrides the top-level settings, so %3 under %2 was rewritten as well</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>剩 %1 小時</source>
        <translation>%1 hours left</translation>
    </message>
    <message>
        <source>已過期，Codex 會自動更新</source>
        <translation>expired; Codex renews it by itself</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>檔案是 UTF-16 編碼，Codex 與本工具都需要 UTF-8</source>
        <translation>The file is encoded in UTF-16; Codex and Tollvane both need UTF-8</translation>
    </message>
    <message>
        <source>檔案不是 UTF-8 編碼（第 %1 個位元組讀不懂），請另存成 UTF-8</source>
        <translation>The file is not UTF-8 (byte %1 cannot be read); save it again as UTF-8</translation>
    </message>
    <message>
        <source>讀取失敗 %1</source>
        <translation>Could not read it: %1</translation>
    </message>
    <message>
        <source>內容不是 JSON 物件（是 %1）</source>
        <translation>The content is not a JSON object (it is %1)</translation>
    </message>
    <message>
        <source>TOML 解析失敗：%1</source>
        <translation>Could not parse the TOML: %1</translation>
    </message>
    <message>
        <source>登入帳號</source>
        <translation>Signed-in account</translation>
    </message>
    <message>
        <source>（無法從 token 取得）</source>
        <translation>(not available from the token)</translation>
    </message>
    <message>
        <source>方案</source>
        <translation>Plan</translation>
    </message>
    <message>
        <source>Token 到期</source>
        <translation>Token expires</translation>
    </message>
    <message>
        <source>本機路由</source>
        <translation>Local router</translation>
    </message>
    <message>
        <source>%1（Key 由路由加上，不寫進 Codex 的設定檔）</source>
        <translation>%1 (the router adds the key; it is not written into Codex&apos;s configuration file)</translation>
    </message>
    <message>
        <source>轉送到</source>
        <translation>Forwards to</translation>
    </message>
    <message>
        <source>（設定檔裡沒有指定節點）</source>
        <translation>(the configuration file names no relay)</translation>
    </message>
    <message>
        <source>呼叫節點</source>
        <translation>Relay called</translation>
    </message>
    <message>
        <source>%1（預設）</source>
        <translation>%1 (default)</translation>
    </message>
    <message>
        <source>%1（wire_api=%2）</source>
        <translation>%1 (wire_api=%2)</translation>
    </message>
    <message>
        <source>說明</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>auth.json 不存在或沒有登入資料</source>
        <translation>auth.json is missing or holds no sign-in data</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>%1／%2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>%1（%2 沒有設定模型或 provider）</source>
        <translation>%1 (%2 sets no model or provider)</translation>
    </message>
    <message>
        <source>%1（%2 設定了 %3）</source>
        <translation>%1 (%2 sets %3)</translation>
    </message>
    <message>
        <source>profile 問題</source>
        <translation>Profile problem</translation>
    </message>
    <message>
        <source>config.toml 最上層有 profile = &quot;%1&quot;：新版 Codex 遇到它會無法啟動。請把 %2 的設定移到 %3，刪掉這一行，改用 codex --profile %1 啟動。</source>
        <translation>config.toml has profile = &quot;%1&quot; at the top level: newer versions of Codex fail to start with it. Move the settings of %2 into %3, delete this line, and start Codex with codex --profile %1 instead.</translation>
    </message>
    <message>
        <source>config.toml 最上層的 profile = &quot;%1&quot; 找不到 %2：舊版 Codex 會因此無法啟動，新版 Codex 也不接受這一行。請刪掉它，需要 profile 的話放在 %3，用 codex --profile %1 啟動。</source>
        <translation>profile = &quot;%1&quot; at the top level of config.toml has no %2: older versions of Codex fail to start because of it, and newer ones do not accept the line at all. Delete it; if you need the profile, put it in %3 and start Codex with codex --profile %1.</translation>
    </message>
    <message>
        <source>profile 檔案</source>
        <translation>Profile file</translation>
    </message>
    <message>
        <source>%1：%2（用 --profile %3 啟動時會蓋過切換的設定）</source>
        <translation>%1: %2 (overrides what the switch set when Codex starts with --profile %3)</translation>
    </message>
    <message>
        <source>（登入資料在 auth.json）</source>
        <translation> (sign-in data is in auth.json)</translation>
    </message>
    <message>
        <source>（登入資料在系統的憑證儲存區，Codex 不讀 auth.json）</source>
        <translation> (sign-in data is in the system&apos;s credential store; Codex does not read auth.json)</translation>
    </message>
    <message>
        <source>（這台電腦沒有系統的憑證儲存區，登入資料在 auth.json）</source>
        <translation> (this computer has no system credential store; sign-in data is in auth.json)</translation>
    </message>
    <message>
        <source>登入資料存放</source>
        <translation>Sign-in data stored in</translation>
    </message>
    <message>
        <source>auth.json 錯誤</source>
        <translation>auth.json error</translation>
    </message>
    <message>
        <source>config.toml 錯誤</source>
        <translation>config.toml error</translation>
    </message>
    <message>
        <source>無法判斷</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>尚未登入</source>
        <translation>Signed out</translation>
    </message>
    <message>
        <source>ChatGPT 登入帳號</source>
        <translation>ChatGPT sign-in</translation>
    </message>
    <message>
        <source>API Key（原生 OpenAI）</source>
        <translation>API key (OpenAI itself)</translation>
    </message>
    <message>
        <source>API Key（未登記的節點）</source>
        <translation>API key (unregistered relay)</translation>
    </message>
</context>
<context>
    <name>endpoints</name>
    <message>
        <source>Qervo的 BrisoltAPI，可以查剩餘額度。
Key 用推薦碼領取（格式 %1…）。
不支援畫圖；模型不能用時，按「更新清單」看有哪些。</source>
        <translation>Qervo&apos;s BrisoltAPI; shows the quota left.
Get a key with a referral code (it looks like %1…).
No image generation; when a model does not work, press &quot;Refresh list&quot; to see which ones are available.</translation>
    </message>
    <message>
        <source>Qervo的中轉站，用學校發的 Key，可以查剩餘額度。</source>
        <translation>Qervo&apos;s relay, with the key your school gives you; shows the quota left.</translation>
    </message>
    <message>
        <source>BrisoltAPI 節點</source>
        <translation>BrisoltAPI relay</translation>
    </message>
    <message>
        <source>OpenAI 官方，用你自己的 OpenAI API Key（例如另一把實驗室的 Key）。</source>
        <translation>OpenAI itself, with your own OpenAI API key (another key of your lab, for example).</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>其他 OpenAI 相容的中轉站，名稱和網址自己填。</source>
        <translation>Any other OpenAI-compatible relay; fill in its name and address yourself.</translation>
    </message>
    <message>
        <source>Qervo API 節點</source>
        <translation>Qervo API relay</translation>
    </message>
    <message>
        <source>名稱不能空白。</source>
        <translation>The name cannot be empty.</translation>
    </message>
    <message>
        <source>呼叫網址不能空白。</source>
        <translation>The base URL cannot be empty.</translation>
    </message>
    <message>
        <source>呼叫網址要以 http:// 或 https:// 開頭。</source>
        <translation>The base URL must start with http:// or https://.</translation>
    </message>
    <message>
        <source>已經有一個節點叫「%1」了，換個名字。</source>
        <translation>A relay named &quot;%1&quot; already exists; choose another name.</translation>
    </message>
    <message>
        <source>這個網址已經被節點「%1」用了。</source>
        <translation>The relay &quot;%1&quot; already uses this address.</translation>
    </message>
    <message>
        <source>API 格式只能是 responses（新版 Codex 已經不支援 chat）。</source>
        <translation>The API format can only be responses (newer versions of Codex no longer support chat).</translation>
    </message>
</context>
<context>
    <name>environment</name>
    <message>
        <source>%1（程式在暫存資料夾裡執行，多半是直接從壓縮檔點開的）</source>
        <translation>%1 (the program runs from a temporary folder, most likely opened straight from the zip file)</translation>
    </message>
    <message>
        <source>尚未安裝</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>讀取失敗：%1</source>
        <translation>Could not read it: %1</translation>
    </message>
    <message>
        <source>找不到內建的 skill 檔：%1</source>
        <translation>The bundled skill file is missing: %1</translation>
    </message>
    <message>
        <source>已安裝（%1 字元，與內建版本相同）</source>
        <translation>Installed (%1 characters, same as the bundled version)</translation>
    </message>
    <message>
        <source>已安裝，但內容與內建版本不同（%1 字元）</source>
        <translation>Installed, but different from the bundled version (%1 characters)</translation>
    </message>
</context>
<context>
    <name>files</name>
    <message>
        <source>%1 正被 %2 使用中</source>
        <translation>%1 is in use by %2</translation>
    </message>
    <message>
        <source>其他程式</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 被設成唯讀。請對它按右鍵 → 內容，取消勾選「唯讀」後再試一次。</source>
        <translation>%1 is read-only. Right-click it → Properties, clear &quot;Read-only&quot;, then try again.</translation>
    </message>
    <message>
        <source>未知程式</source>
        <translation>unknown program</translation>
    </message>
    <message>
        <source>%1（PID %2）</source>
        <translation>%1 (PID %2)</translation>
    </message>
    <message>
        <source>已備份 %1 → %2</source>
        <translation>Backed up %1 → %2</translation>
    </message>
    <message>
        <source>已寫入 auth.json</source>
        <translation>Wrote auth.json</translation>
    </message>
    <message>
        <source>已刪除 auth.json（登出）</source>
        <translation>Deleted auth.json (signed out)</translation>
    </message>
    <message>
        <source>config.toml 無法讀取：%1。
為了不弄壞它，工具不會改寫這個檔案。</source>
        <translation>config.toml cannot be read: %1.
To avoid damaging it, Tollvane will not rewrite this file.</translation>
    </message>
    <message>
        <source>config.toml 本身有格式錯誤：%1
為了不弄壞它，工具不會改寫，請先修正這個錯誤。</source>
        <translation>config.toml itself has a syntax error: %1
To avoid damaging it, Tollvane will not rewrite it; fix this error first.</translation>
    </message>
    <message>
        <source>這次修改會讓 config.toml 變成無效的格式（%1），已經取消，檔案沒有被改動。</source>
        <translation>This change would make config.toml invalid (%1), so it was cancelled and the file was not changed.</translation>
    </message>
    <message>
        <source>已寫入 config.toml</source>
        <translation>Wrote config.toml</translation>
    </message>
    <message>
        <source>另一個程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔，請等它完成後再試一次。</source>
        <translation>Another program (another Tollvane window or the command line) is changing Codex&apos;s configuration files; wait until it is done, then try again.</translation>
    </message>
    <message>
        <source>上一次修改 Codex 設定檔時被中斷，還沒能還原（見先前的警告）；在處理好之前，工具不會再改寫 auth.json 和 config.toml。</source>
        <translation>The last change to Codex&apos;s configuration files was interrupted and could not be rolled back yet (see the earlier warning); until that is resolved, Tollvane will not rewrite auth.json and config.toml.</translation>
    </message>
    <message>
        <source>紀錄檔 %1 的內容不對</source>
        <translation>The journal %1 has unexpected contents</translation>
    </message>
    <message>
        <source>修改前的備份 %1 不見了</source>
        <translation>The backup from before the change, %1, is missing</translation>
    </message>
    <message>
        <source>修改前的備份 %1 不是一般的檔案</source>
        <translation>The backup from before the change, %1, is not a regular file</translation>
    </message>
    <message>
        <source>修改前的備份 %1 讀不出來（%2）</source>
        <translation>The backup from before the change, %1, cannot be read (%2)</translation>
    </message>
    <message>
        <source>修改前的備份 %1 的內容不完整</source>
        <translation>The backup from before the change, %1, is incomplete</translation>
    </message>
    <message>
        <source>不是一般的檔案</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>紀錄檔 %1 讀不出來（%2）</source>
        <translation>The journal %1 cannot be read (%2)</translation>
    </message>
    <message>
        <source>%1 讀不出來，無法確定它在中斷後有沒有被改過</source>
        <translation>%1 cannot be read, so there is no telling whether it changed after the interruption</translation>
    </message>
    <message>
        <source>%1 在中斷後又被改過，但沒能先備份（%2），所以沒有還原</source>
        <translation>%1 changed after the interruption but could not be backed up first (%2), so it was not restored</translation>
    </message>
    <message>
        <source>%1 沒能寫回（可能正被 Codex 開著，或被設成唯讀）</source>
        <translation>%1 could not be written back (Codex may have it open, or it is read-only)</translation>
    </message>
    <message>
        <source>紀錄檔 %1 刪不掉（%2）</source>
        <translation>The journal %1 cannot be deleted (%2)</translation>
    </message>
</context>
<context>
    <name>maintenance</name>
    <message>
        <source>已刪除 %1 份切換備份</source>
        <translation>Deleted switch backups: %1</translation>
    </message>
    <message>
        <source>切換備份有 %1 個檔案刪不掉（可能被其他程式開著或是唯讀）：%2</source>
        <translation>Could not delete %1 switch backup file(s) (another program may have them open, or they are read-only): %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>有 %1 個備份檔刪不掉，詳細內容在操作紀錄。</source>
        <translation>Could not delete %1 backup file(s); the Activity log has the details.</translation>
    </message>
    <message>
        <source>要清除「切換備份」嗎？

刪除後就沒有還原點了。</source>
        <translation>Clean up the switch backups?

Afterwards there is nothing to restore from.</translation>
    </message>
    <message>
        <source>要清除「目前的登入資料」嗎？

這會讓 Codex 登出，之後要重新登入或重設 Key。</source>
        <translation>Clean up the current sign-in data?

This signs Codex out; afterwards you have to sign in again or set a key again.</translation>
    </message>
    <message>
        <source>要清除「config.toml 的環境變數」嗎？

會一併關閉自動注入，否則下次切換又寫回去。
Qervo Skill 畫圖時會改讀 auth.json 裡的 Key。</source>
        <translation>Clean up the environment variables in config.toml?

This also turns automatic injection off; otherwise the next switch would write them back.
The Qervo Skill then reads the key in auth.json when it draws images.</translation>
    </message>
    <message>
        <source>清除 config.toml 的環境變數</source>
        <translation>Clean up the environment variables in config.toml</translation>
    </message>
    <message>
        <source>上一次切換沒有完成，備份資料夾裡還有還原要用的檔案，現在不能清除切換備份。

請先關閉 Codex，再按「重新整理」。</source>
        <translation>The last switch did not finish, and the backup folder still holds the files needed to restore it, so the switch backups cannot be cleaned up now.

Close Codex first, then press &quot;Refresh&quot;.</translation>
    </message>
    <message>
        <source>已關閉自動注入，但 config.toml 的 shell_environment_policy.set 不是一般的表格寫法，工具沒有改動它；請自己刪除 %1</source>
        <translation>Automatic injection is off, but shell_environment_policy.set in config.toml is not written as a plain table, so Tollvane left it alone; delete %1 yourself</translation>
    </message>
    <message>
        <source>已移除 config.toml 的 Key 環境變數並關閉自動注入</source>
        <translation>Removed the key environment variables from config.toml and turned automatic injection off</translation>
    </message>
    <message>
        <source>Codex 已登出</source>
        <translation>Codex is signed out</translation>
    </message>
    <message>
        <source>清除失敗：%1</source>
        <translation>Clean-up failed: %1</translation>
    </message>
    <message>
        <source>清除失敗：
%1</source>
        <translation>Clean-up failed:
%1</translation>
    </message>
    <message>
        <source>打不開資料夾：
%1</source>
        <translation>Could not open the folder:
%1</translation>
    </message>
    <message>
        <source>沒有備份</source>
        <translation>No backups</translation>
    </message>
    <message>
        <source>%1 / %2 份含明碼憑證</source>
        <translation>%1 of %2 hold plaintext credentials</translation>
    </message>
    <message>
        <source>乾淨</source>
        <translation>Clean</translation>
    </message>
    <message>
        <source>憑證</source>
        <translation>Credentials</translation>
    </message>
    <message>
        <source>ChatGPT 登入 token</source>
        <translation>ChatGPT sign-in token</translation>
    </message>
    <message>
        <source>切換備份</source>
        <translation>Switch backups</translation>
    </message>
    <message>
        <source>每次切換前的快照，只用來還原設定。清掉不影響切換，之後切換會再自動備份。</source>
        <translation>A snapshot taken before each switch, only used to restore settings. Cleaning them up does not affect switching; later switches back up again automatically.</translation>
    </message>
    <message>
        <source>目前的登入資料</source>
        <translation>Current sign-in data</translation>
    </message>
    <message>
        <source>Codex 現在正在用的 auth.json。清除等於登出，要重新登入或重新切換才能用。</source>
        <translation>The auth.json Codex is using now. Cleaning it up signs you out; sign in or switch again to use Codex.</translation>
    </message>
    <message>
        <source>config.toml 的環境變數</source>
        <translation>Environment variables in config.toml</translation>
    </message>
    <message>
        <source>Qervo Skill 畫圖時優先讀這裡的 Key（沒有的話會改讀 auth.json）。切離節點時會自動移除。</source>
        <translation>The Qervo Skill reads the key here first when it draws images (otherwise the one in auth.json). Removed automatically when you switch away from the relay.</translation>
    </message>
    <message>
        <source>已安裝 skill → %1</source>
        <translation>Installed the skill → %1</translation>
    </message>
    <message>
        <source>%1 還有其他檔案，資料夾保留。</source>
        <translation>%1 holds other files; the folder stays.</translation>
    </message>
    <message>
        <source>已移除 %1</source>
        <translation>Removed %1</translation>
    </message>
    <message>
        <source>%1

將以內建版本覆蓋（覆蓋前會先備份）。要繼續嗎？</source>
        <translation>%1

The bundled version will replace it (it is backed up first). Continue?</translation>
    </message>
    <message>
        <source>Qervo API Skill 已安裝到：
%1

重新啟動 Codex App 後，它處理圖片、語音、Embedding 時就會改走 Qervo 中轉站。</source>
        <translation>The Qervo API Skill is installed in:
%1

Once you restart the Codex app, it sends images, speech and embeddings through the Qervo relay.</translation>
    </message>
    <message>
        <source>安裝失敗：%1</source>
        <translation>Installation failed: %1</translation>
    </message>
    <message>
        <source>安裝失敗：
%1</source>
        <translation>Installation failed:
%1</translation>
    </message>
    <message>
        <source>目前沒有安裝這個 skill。</source>
        <translation>This skill is not installed.</translation>
    </message>
    <message>
        <source>要移除 Qervo API Skill 嗎？

%1

移除前會先備份。</source>
        <translation>Remove the Qervo API Skill?

%1

It is backed up before it is removed.</translation>
    </message>
    <message>
        <source>移除失敗：%1</source>
        <translation>Removal failed: %1</translation>
    </message>
    <message>
        <source>移除失敗：
%1</source>
        <translation>Removal failed:
%1</translation>
    </message>
</context>
<context>
    <name>net</name>
    <message>
        <source>伺服器回應不是合法 JSON。</source>
        <translation>The server&apos;s reply is not valid JSON.</translation>
    </message>
    <message>
        <source>JSON 的巢狀超過 %1 層，不予讀取。</source>
        <translation>The JSON is nested deeper than %1 levels and was not read.</translation>
    </message>
    <message>
        <source>下載頁上找不到版本資訊</source>
        <translation>The download page shows no version information</translation>
    </message>
    <message>
        <source>有新版本 v%1（你現在用的是 v%2）&#x3000;按「前往下載頁」下載，解壓縮後覆蓋舊的 exe 即可</source>
        <translation>Version v%1 is available (you are using v%2). Press &quot;Go to download page&quot;, unzip it and replace the old exe.</translation>
    </message>
    <message>
        <source>查不到新版本：
%1

可以自己去看看：
%2</source>
        <translation>Could not check for a new version:
%1

You can look for yourself:
%2</translation>
    </message>
    <message>
        <source>目前已經是最新版 v%1。</source>
        <translation>You already have the latest version, v%1.</translation>
    </message>
    <message>
        <source>發現新版本 v%1</source>
        <translation>New version v%1 found</translation>
    </message>
    <message>
        <source>啟動時檢查新版本：開啟</source>
        <translation>Check for new versions at start-up: on</translation>
    </message>
    <message>
        <source>啟動時檢查新版本：關閉</source>
        <translation>Check for new versions at start-up: off</translation>
    </message>
    <message>
        <source>帳號</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>OpenAI 請求</source>
        <translation>OpenAI requests</translation>
    </message>
    <message>
        <source>已用 Tokens</source>
        <translation>Tokens used</translation>
    </message>
    <message>
        <source>已花</source>
        <translation>Spent</translation>
    </message>
    <message>
        <source>額度</source>
        <translation>Quota</translation>
    </message>
    <message>
        <source>剩餘</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>同時請求上限</source>
        <translation>Concurrent request limit</translation>
    </message>
    <message>
        <source>%1 次</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>（未提供）</source>
        <translation>(not given)</translation>
    </message>
    <message>
        <source>（輸入 %1、輸出 %2）</source>
        <translation> (input %1, output %2)</translation>
    </message>
    <message>
        <source>已用</source>
        <translation>Used</translation>
    </message>
    <message>
        <source>（每分鐘上限 %1 次）</source>
        <translation> (at most %1 per minute)</translation>
    </message>
    <message>
        <source>閘道 Token 額度</source>
        <translation>Gateway token quota</translation>
    </message>
    <message>
        <source>剩餘 %1 / %2 Tokens</source>
        <translation>%1 of %2 tokens left</translation>
    </message>
    <message>
        <source>最後使用</source>
        <translation>Last used</translation>
    </message>
    <message>
        <source>%1（帳號 %2）</source>
        <translation>%1 (account %2)</translation>
    </message>
    <message>
        <source>本期額度</source>
        <translation>Quota this period</translation>
    </message>
    <message>
        <source>不限額度</source>
        <translation>Unlimited</translation>
    </message>
    <message>
        <source>本期已用</source>
        <translation>Used this period</translation>
    </message>
    <message>
        <source>額度重置</source>
        <translation>Quota resets</translation>
    </message>
    <message>
        <source>%1 次請求</source>
        <translation>%1 request(s)</translation>
    </message>
    <message>
        <source>花費 %1</source>
        <translation>%1 spent</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>Today</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>每分鐘 %1 次</source>
        <translation>%1 per minute</translation>
    </message>
    <message>
        <source>同時 %1 個</source>
        <translation>%1 at a time</translation>
    </message>
    <message>
        <source>請求上限</source>
        <translation>Request limits</translation>
    </message>
    <message>
        <source>可用模型</source>
        <translation>Models available</translation>
    </message>
    <message>
        <source>全部模型</source>
        <translation>All models</translation>
    </message>
    <message>
        <source>金鑰到期</source>
        <translation>Key expires</translation>
    </message>
    <message>
        <source>目前沒有支援用量查詢的節點。
到「帳號與節點」分頁編輯節點，把「用量查詢」填成例如 /me/usage。</source>
        <translation>No relay supports usage queries yet.
On the Accounts &amp; relays tab, edit a relay and set its usage path, for example to /me/usage.</translation>
    </message>
    <message>
        <source>「%1」還沒有 API Key，無法查詢用量。
到「帳號與節點」分頁按「編輯」輸入，或直接按「切換」分頁的節點按鈕。</source>
        <translation>&quot;%1&quot; has no API key yet, so its usage cannot be queried.
Enter one with &quot;Edit&quot; on the Accounts &amp; relays tab, or press the relay&apos;s button on the Switch tab.</translation>
    </message>
    <message>
        <source>查詢「%1」的用量中…</source>
        <translation>Querying the usage of &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>這個節點</source>
        <translation>this relay</translation>
    </message>
    <message>
        <source>

「%1」目前記住的 Key 被伺服器拒絕了。
到「帳號與節點」分頁按「編輯」→ API Key 的「設定…」換一把，
或按「刪除」再重新新增。</source>
        <translation>

The server rejected the key remembered for &quot;%1&quot;.
On the Accounts &amp; relays tab, press &quot;Edit&quot; → &quot;Set…&quot; next to the API key to enter another one,
or press &quot;Delete&quot; and add the relay again.</translation>
    </message>
    <message>
        <source>查詢失敗：
%1</source>
        <translation>The query failed:
%1</translation>
    </message>
    <message>
        <source>用量查詢失敗：%1</source>
        <translation>Usage query failed: %1</translation>
    </message>
    <message>
        <source>伺服器沒有回傳可辨識的欄位。</source>
        <translation>The server returned no fields Tollvane recognises.</translation>
    </message>
    <message>
        <source>用量查詢完成。</source>
        <translation>Usage query done.</translation>
    </message>
</context>
<context>
    <name>net_qt</name>
    <message>
        <source>Key 的格式不正確（含有不允許的字元），請重新貼上 Key。</source>
        <translation>The key is malformed (it contains characters that are not allowed); paste the key again.</translation>
    </message>
    <message>
        <source>程式正在結束，請求已取消。</source>
        <translation>The program is closing; the request was cancelled.</translation>
    </message>
    <message>
        <source>網址已轉到 https，為了安全，Key 沒有跟著送出。請把呼叫網址改存成 https:// 開頭的網址再試。</source>
        <translation>The address redirected to https, so for safety the key was not sent along. Change the base URL to one starting with https:// and try again.</translation>
    </message>
    <message>
        <source>伺服器在 %1 秒內沒有回應。</source>
        <translation>The server did not answer within %1 seconds.</translation>
    </message>
    <message>
        <source>連線逾時（%1 秒）</source>
        <translation>Connection timed out (%1 seconds)</translation>
    </message>
    <message>
        <source>讀取回應逾時（超過 %1 秒）。</source>
        <translation>Reading the reply timed out (over %1 seconds).</translation>
    </message>
    <message>
        <source>網址無法使用：%1</source>
        <translation>The address cannot be used: %1</translation>
    </message>
    <message>
        <source>轉址超過 %1 次，已停止。</source>
        <translation>Redirected more than %1 times; stopped.</translation>
    </message>
    <message>
        <source>不允許轉址到：%1</source>
        <translation>Redirect not allowed to: %1</translation>
    </message>
    <message>
        <source>API Key 遺失、格式不是 Bearer token，或 key 不存在。</source>
        <translation>The API key is missing, is not a Bearer token, or does not exist.</translation>
    </message>
    <message>
        <source>模型未被允許、流量被限制，或 OpenAI token / USD 餘額已用完。</source>
        <translation>The model is not allowed, traffic is limited, or the OpenAI token / USD balance is used up.</translation>
    </message>
    <message>
        <source>端點不支援。</source>
        <translation>The endpoint is not supported.</translation>
    </message>
    <message>
        <source>請求過於頻繁，超過同時請求上限。</source>
        <translation>Too many requests: over the concurrent request limit.</translation>
    </message>
    <message>
        <source>連線失敗：%1</source>
        <translation>Connection failed: %1</translation>
    </message>
    <message>
        <source>伺服器回應太大（超過 %1 位元組），不予讀取。</source>
        <translation>The server&apos;s reply is too large (over %1 bytes) and was not read.</translation>
    </message>
    <message>
        <source>%1。</source>
        <translation>%1.</translation>
    </message>
    <message>
        <source>%1。%2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>連線失敗：%1
（請確認網路，校外可能需要連 VPN）</source>
        <translation>Connection failed: %1
(check the network; off campus you may need the VPN)</translation>
    </message>
</context>
<context>
    <name>policies</name>
    <message>
        <source>已寫入環境變數 %1</source>
        <translation>Wrote the environment variables %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>沒有動環境變數 %1：那是你自己設定的值（或用了內嵌寫法），工具不覆蓋也不刪除</source>
        <translation>Left the environment variables %1 alone: they are values you set yourself (or written inline), which Tollvane neither overwrites nor deletes</translation>
    </message>
    <message>
        <source>環境變數注入已開啟（下次切換到 Qervo 時生效）</source>
        <translation>Environment variable injection is on (takes effect at the next switch to Qervo)</translation>
    </message>
    <message>
        <source>環境變數注入已關閉（下次切換到 Qervo 時生效）</source>
        <translation>Environment variable injection is off (takes effect at the next switch to Qervo)</translation>
    </message>
    <message>
        <source>✓ 已啟用</source>
        <translation>✓ On</translation>
    </message>
    <message>
        <source>○ 未啟用</source>
        <translation>○ Off</translation>
    </message>
    <message>
        <source>● 你自訂的上下文設定（工具不會動它）</source>
        <translation>● Your own context settings (Tollvane leaves them alone)</translation>
    </message>
    <message>
        <source>自動啟用省額度失敗：%1</source>
        <translation>Could not turn the quota saver on automatically: %1</translation>
    </message>
    <message>
        <source>省額度設定已關閉</source>
        <translation>Quota saver turned off</translation>
    </message>
    <message>
        <source>省額度設定已啟用（%1）</source>
        <translation>Quota saver turned on (%1)</translation>
    </message>
    <message>
        <source>省額度設定已啟用。

請重新啟動 Codex App 讓設定生效。</source>
        <translation>The quota saver is on.

Restart the Codex app for the settings to take effect.</translation>
    </message>
    <message>
        <source>省額度設定已關閉。

請重新啟動 Codex App 讓設定生效。</source>
        <translation>The quota saver is off.

Restart the Codex app for the settings to take effect.</translation>
    </message>
    <message>
        <source>寫入失敗：%1</source>
        <translation>Could not write it: %1</translation>
    </message>
    <message>
        <source>寫入失敗：
%1</source>
        <translation>Could not write it:
%1</translation>
    </message>
    <message>
        <source>省額度設定尚未啟用，但 Codex 正在執行中，暫不寫入。</source>
        <translation>The quota saver is not on yet, but Codex is running, so nothing is written for now.</translation>
    </message>
    <message>
        <source>已自動啟用省額度設定（預設開啟，可在「設定」分頁取消）</source>
        <translation>Turned the quota saver on automatically (on by default; you can turn it off on the Settings tab)</translation>
    </message>
</context>
<context>
    <name>secrets</name>
    <message>
        <source>（未設定）</source>
        <translation>(not set)</translation>
    </message>
    <message>
        <source>%1…%2（%3 字元）</source>
        <translation>%1…%2 (%3 characters)</translation>
    </message>
    <message>
        <source>Key 裡有不允許的字元（例如全形符號或中文），請回到 Key 頁面重新複製一次。</source>
        <translation>The key contains characters that are not allowed (full-width symbols or Chinese, for example); go back to the key page and copy it again.</translation>
    </message>
</context>
<context>
    <name>store</name>
    <message>
        <source>設定檔這次開啟時讀不到，為了不蓋掉它，不會存檔</source>
        <translation>The configuration file could not be read at start-up, so nothing is saved, to avoid overwriting it</translation>
    </message>
    <message>
        <source>（改名失敗，原檔保留不動）</source>
        <translation>(renaming failed; the original file was left in place)</translation>
    </message>
    <message>
        <source>設定檔暫時讀不到（%1），這次開啟不會存任何變更。請關掉程式後再開一次。</source>
        <translation>The configuration file cannot be read right now (%1), so no change is saved this time. Close the program and open it again.</translation>
    </message>
    <message>
        <source>設定檔損毀，讀不出來（%1）。原檔已另存為 %2，這次改用全新設定。</source>
        <translation>The configuration file is damaged and cannot be read (%1). The original was kept as %2; this time Tollvane starts with fresh settings.</translation>
    </message>
    <message>
        <source>設定檔損毀，讀不出來（%1）。</source>
        <translation>The configuration file is damaged and cannot be read (%1).</translation>
    </message>
</context>
<context>
    <name>util</name>
    <message>
        <source>（第 %1 行第 %2 欄）</source>
        <translation> (line %1, column %2)</translation>
    </message>
</context>
</TS>
