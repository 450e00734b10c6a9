<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_TW">
<context>
    <name>app</name>
    <message>
        <source>程式發生未預期錯誤：

</source>
        <translation>An unexpected error occurred:

</translation>
    </message>
    <message>
        <source>工具已經開著了，請到工作列上找它。</source>
        <translation>Tollvane is already open; look for it on the taskbar.</translation>
    </message>
</context>
<context>
    <name>cli</name>
    <message>
        <source>--lang 只能是 zh、en 或 system：%1</source>
        <translation>--lang must be zh, en or system: %1</translation>
    </message>
    <message>
        <source>目前的模式、節點、模型、推理強度、Codex 資料夾與問題</source>
        <translation>The current mode, relay, model, reasoning effort, Codex folder and problems</translation>
    </message>
    <message>
        <source>已存的節點、記住的 ChatGPT 帳號、有沒有存 OpenAI 官方 API Key</source>
        <translation>Saved relays, remembered ChatGPT accounts, and whether an OpenAI API key is saved</translation>
    </message>
    <message>
        <source>  只說 Key 有沒有存，不會顯示 Key。
</source>
        <translation>  Only says whether a key is saved; never shows a key.
</translation>
    </message>
    <message>
        <source>switch 名稱|ID</source>
        <translation>switch NAME|ID</translation>
    </message>
    <message>
        <source>切換到已存的節點</source>
        <translation>Switch to a saved relay</translation>
    </message>
    <message>
        <source>  名稱不分大小寫：先找完全相同的，再找唯一以它開頭的；符合多個時列出它們。
  名稱剛好是 chatgpt 或 openai 的節點請用 ID。
</source>
        <translation>  Names ignore case: an exact match first, then the only name starting with it; several matches are listed.
  Use the ID for a relay named chatgpt or openai.
</translation>
    </message>
    <message>
        <source>切換到 ChatGPT 登入；給 EMAIL 時用記住的那個帳號</source>
        <translation>Switch to ChatGPT sign-in; with EMAIL, to that remembered account</translation>
    </message>
    <message>
        <source>  記住多個帳號又沒給 EMAIL 時，在終端機上選。
</source>
        <translation>  With several accounts remembered and no EMAIL, you choose one on the terminal.
</translation>
    </message>
    <message>
        <source>切換到已存的 OpenAI 官方 API Key</source>
        <translation>Switch to the saved OpenAI API key</translation>
    </message>
    <message>
        <source>登出（刪除 auth.json，會先備份；目前的 ChatGPT 登入會先記住）</source>
        <translation>Sign out (deletes auth.json after a backup; the current ChatGPT sign-in is remembered first)</translation>
    </message>
    <message>
        <source>model 模型 [--effort 強度]</source>
        <translation>model MODEL [--effort EFFORT]</translation>
    </message>
    <message>
        <source>更換目前模式的模型與推理強度</source>
        <translation>Change the model and reasoning effort of the current mode</translation>
    </message>
    <message>
        <source>  不給 --effort 時，用這個模型可以接受、最接近目前的強度。
</source>
        <translation>  Without --effort, the effort closest to the current one that the model accepts.
</translation>
    </message>
    <message>
        <source>add 名稱 --url 網址 [--model 模型] [--effort 強度] [--usage 路徑] [--template 模板]</source>
        <translation>add NAME --url URL [--model MODEL] [--effort EFFORT] [--usage PATH] [--template TEMPLATE]</translation>
    </message>
    <message>
        <source>新增節點，檢查方式和「新增節點」視窗相同</source>
        <translation>Add a relay, checked the same way as in the &quot;Add relay&quot; window</translation>
    </message>
    <message>
        <source>  模板：qervo、brisolt、openai、blank（預設和視窗一樣）；模板有網址時可以不給 --url。
  會詢問 API Key（或用 --key-stdin 讀入），再向節點查詢模型清單來確認 Key 可以用；
  查詢失敗就不會新增。直接按 Enter 不給 Key 時不查詢，切換時再詢問。
</source>
        <translation>  Templates: qervo, brisolt, openai, blank (default: as in the window); --url is optional when the template has one.
  Asks for the API key (or reads it with --key-stdin), then checks it by asking the relay for its model list;
  if that fails, nothing is added. Enter without a key skips the check, and the key is asked for at the switch.
</translation>
    </message>
    <message>
        <source>remove 名稱|ID</source>
        <translation>remove NAME|ID</translation>
    </message>
    <message>
        <source>刪除節點與它的 Key（會先詢問；--yes 直接回答「是」）</source>
        <translation>Delete a relay and its key (asks first; --yes answers &quot;Yes&quot;)</translation>
    </message>
    <message>
        <source>route [--port 連接埠]</source>
        <translation>route [--port PORT]</translation>
    </message>
    <message>
        <source>在前景執行本機路由，把 Codex 的要求轉送到設定檔選定的節點</source>
        <translation>Run the local router in the foreground: Codex&apos;s requests go to the relay the configuration file names</translation>
    </message>
    <message>
        <source>  只在 127.0.0.1 上等候，預設連接埠 24771（設定檔的 router.port 可以改）；--port 只改這一次。
  每個要求都要帶設定檔裡的通行碼，否則不轉送。換節點後下一個要求就送到新的節點，不必重開 Codex。
  設定檔還沒選定節點時，用 Codex 目前連的節點。一個設定檔只能有一個本機路由在執行。
  每個要求一行紀錄，寫在設定檔旁的 profiles.router.log（不含 Key、通行碼與內容）。按 Ctrl+C 結束。
</source>
        <translation>  Listens on 127.0.0.1 only, on port 24771 (router.port in the configuration file changes it; --port, this once).
  A request without the pass code of the configuration file is not forwarded. After a relay switch, the next request
  goes to the new relay without a Codex restart. Until a relay is chosen, the one Codex uses now; one router per file.
  One log line per request in profiles.router.log beside the file (no keys, pass codes or contents). Ctrl+C stops it.
</translation>
    </message>
    <message>
        <source>route on [--port 連接埠]</source>
        <translation>route on [--port PORT]</translation>
    </message>
    <message>
        <source>開啟本機路由：Codex 改連 127.0.0.1 上的路由，之後換節點不必重開 Codex</source>
        <translation>Turn the local router on: Codex uses the router on 127.0.0.1, and relay switches need no Codex restart</translation>
    </message>
    <message>
        <source>  改寫一次 config.toml（[model_providers.tollvane]，帶通行碼的標頭），auth.json 與環境變數裡的
  節點 Key 會拿掉，由路由加上。轉送到 Codex 目前連的節點（或設定檔記下的）。--port 會存進設定檔。
  開啟後請執行 tollvane route 讓路由開始工作。
</source>
        <translation>  Rewrites config.toml once ([model_providers.tollvane], a header with the pass code); the relay key leaves auth.json
  and the environment variables, and the router adds it. Forwards to the relay Codex uses now (or the stored one).
  --port is stored. Then run tollvane route so that the router starts working.
</translation>
    </message>
    <message>
        <source>關閉本機路由：Codex 直接連路由目前轉送的節點（一般的切換）</source>
        <translation>Turn the local router off: Codex uses the router&apos;s current relay directly (an ordinary switch)</translation>
    </message>
    <message>
        <source>help [命令]</source>
        <translation>help [COMMAND]</translation>
    </message>
    <message>
        <source>說明</source>
        <translation>Show help</translation>
    </message>
    <message>
        <source>選項（每個命令都可以用）：
  --codex-home 資料夾  Codex 的設定資料夾（預設：和視窗一樣，用記住的或自動找到的）
  --store 檔案         工具的設定檔 profiles.json（預設：視窗用的那個）；檔案必須存在
  --yes                每個「是／否」、「確定／取消」問題都回答「是」
  --key-stdin          需要 API Key 時從標準輸入讀一行（Key 不要寫在命令列上）
  --quiet              不輸出操作紀錄
  --lang zh|en|system  文字的語言（預設依序：TOLLVANE_LANG、設定頁的「語言」、系統的語言）
</source>
        <translation>Options (for every command):
  --codex-home FOLDER  Codex&apos;s folder (default: the window&apos;s, remembered or found)
  --store FILE         Tollvane&apos;s configuration file profiles.json (default: the window&apos;s); it must exist
  --yes                Answer &quot;Yes&quot; to every Yes/No and OK/Cancel question
  --key-stdin          Read an API key from standard input (never put a key on the command line)
  --quiet              No activity log
  --lang zh|en|system  The language (default, in order: TOLLVANE_LANG, &quot;Language&quot; in Settings, the system&apos;s)
</translation>
    </message>
    <message>
        <source>操作紀錄即時寫到標準錯誤，結果（視窗會顯示的訊息）寫到標準輸出。
問題在終端機上詢問（Key 不會顯示）；沒有終端機時印出問題、當作回答「否／取消」，結束代碼 3。
</source>
        <translation>The activity log goes to standard error as it happens; the result (what the window would show) to standard output.
Questions are asked on the terminal (keys are not shown); without one, a question is printed and answered No/Cancel (exit 3).
</translation>
    </message>
    <message>
        <source>結束代碼：
  0  完成
  1  被拒絕、取消或失敗，什麼都沒改（失敗的修改已還原）
  2  用法錯誤，或找不到指定的節點或帳號
  3  有問題需要回答，但沒有選項或終端機可以回答
  4  工具的設定檔或 Codex 的檔案讀不到（訊息會說是哪個、為什麼）
</source>
        <translation>Exit codes:
  0  done
  1  refused, cancelled or failed; nothing changed (a failed change was rolled back)
  2  usage error, or the relay or account given was not found
  3  a question needed an answer, but no option or terminal could answer it
  4  Tollvane&apos;s configuration file or Codex&apos;s files could not be read (the message says which and why)
</translation>
    </message>
    <message>
        <source>用法：tollvane %1
</source>
        <translation>Usage: tollvane %1
</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>不認得的選項：%1</source>
        <translation>Unknown option: %1</translation>
    </message>
    <message>
        <source>%1 後面要接一個值。</source>
        <translation>%1 needs a value.</translation>
    </message>
    <message>
        <source>%1 的值是空的。</source>
        <translation>The value of %1 is empty.</translation>
    </message>
    <message>
        <source>%1 不接值。</source>
        <translation>%1 takes no value.</translation>
    </message>
    <message>
        <source>%1 只能給一次。</source>
        <translation>%1 can be given only once.</translation>
    </message>
    <message>
        <source>少了命令。</source>
        <translation>No command given.</translation>
    </message>
    <message>
        <source>不認得的命令：%1（命令有 %2）</source>
        <translation>Unknown command: %1 (the commands are %2)</translation>
    </message>
    <message>
        <source>沒有這個命令：%1</source>
        <translation>No such command: %1</translation>
    </message>
    <message>
        <source>%1 不能用在 %2。</source>
        <translation>%1 cannot be used with %2.</translation>
    </message>
    <message>
        <source>--port 要是 1 到 65535 的數字。</source>
        <translation>--port must be a number from 1 to 65535.</translation>
    </message>
    <message>
        <source>%1 少了參數。</source>
        <translation>%1 is missing an argument.</translation>
    </message>
    <message>
        <source>多出來的參數：%1</source>
        <translation>Unexpected argument: %1</translation>
    </message>
    <message>
        <source>route 後面只能接 on 或 off：%1</source>
        <translation>route takes only on or off: %1</translation>
    </message>
    <message>
        <source>route off 不用 --port。</source>
        <translation>route off takes no --port.</translation>
    </message>
    <message>
        <source>%1 的參數是空的。</source>
        <translation>The argument of %1 is empty.</translation>
    </message>
    <message>
        <source>節點名稱是空的。</source>
        <translation>The relay name is empty.</translation>
    </message>
    <message>
        <source>沒有這個模板：%1（模板有 %2）</source>
        <translation>No such template: %1 (the templates are %2)</translation>
    </message>
    <message>
        <source>Tollvane %1：切換 OpenAI Codex 的登入方式（ChatGPT 登入、OpenAI 官方 API Key、中轉節點）。

用法：tollvane 命令 [參數] [選項]
不帶命令時開啟視窗。

命令：
</source>
        <translation>Tollvane %1: switches OpenAI Codex between sign-in modes (ChatGPT sign-in, OpenAI API key, relays).

Usage: tollvane COMMAND [ARGUMENTS] [OPTIONS]
Without a command it opens the window.

Commands:
</translation>
    </message>
    <message>
        <source>  --version                     版本

</source>
        <translation>  --version                     Show the version

</translation>
    </message>
    <message>
        <source>  --json               （status、list）輸出一個 JSON 物件
  --port 連接埠        （route）本機路由這次用的連接埠

</source>
        <translation>  --json               (status, list) Print one JSON object
  --port PORT          (route) The local router&apos;s port this time

</translation>
    </message>
    <message>
        <source>
每個命令的細節：tollvane help 命令
</source>
        <translation>
Details of a command: tollvane help COMMAND
</translation>
    </message>
    <message>
        <source>Codex 的 config.toml（%1）讀不到：%2
</source>
        <translation>Codex&apos;s config.toml (%1) cannot be read: %2
</translation>
    </message>
    <message>
        <source>沒有叫「%1」的節點。</source>
        <translation>No relay is named &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>已存的節點：
</source>
        <translation> Saved relays:
</translation>
    </message>
    <message>
        <source>「%1」符合好幾個節點，請給完整的名稱或 ID：
</source>
        <translation>&quot;%1&quot; matches several relays; give the full name or the ID:
</translation>
    </message>
    <message>
        <source>沒有記住 ChatGPT 帳號 %1。</source>
        <translation>No ChatGPT account %1 is remembered.</translation>
    </message>
    <message>
        <source>記住的帳號：
</source>
        <translation> Remembered accounts:
</translation>
    </message>
    <message>
        <source>本機路由還沒在執行：請執行 tollvane route（保持開著），Codex 的請求才送得出去。
</source>
        <translation>The local router is not running yet: run tollvane route (and keep it open) so that Codex&apos;s requests get through.
</translation>
    </message>
    <message>
        <source>模板「%1」的網址已經是節點「%2」在用了。
</source>
        <translation>The address of template &quot;%1&quot; is already used by relay &quot;%2&quot;.
</translation>
    </message>
    <message>
        <source>模型 %1 可以選的推理強度：%2
</source>
        <translation>Reasoning efforts model %1 accepts: %2
</translation>
    </message>
    <message>
        <source>這個程式沒有網路功能。</source>
        <translation>This program has no network access.</translation>
    </message>
    <message>
        <source>設定檔 %1 不存在。
</source>
        <translation>The configuration file %1 does not exist.
</translation>
    </message>
    <message>
        <source>設定檔 %1：%2
</source>
        <translation>Configuration file %1: %2
</translation>
    </message>
    <message>
        <source>Codex 資料夾 %1 不存在。</source>
        <translation>The Codex folder %1 does not exist.</translation>
    </message>
    <message>
        <source>找不到 Codex 的設定資料夾 .codex，請用 --codex-home 指定。</source>
        <translation>Codex&apos;s folder .codex was not found; name it with --codex-home.</translation>
    </message>
    <message>
        <source>tollvane：</source>
        <translation>tollvane: </translation>
    </message>
    <message>
        <source>（說明：tollvane --help）
</source>
        <translation>(Help: tollvane --help)
</translation>
    </message>
    <message>
        <source>另一個程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔</source>
        <translation>Another program (another Tollvane window or command line) is changing Codex&apos;s files</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>模式：%1
</source>
        <translation>Mode: %1
</translation>
    </message>
    <message>
        <source>Codex 資料夾：%1
</source>
        <translation>Codex folder: %1
</translation>
    </message>
    <message>
        <source>問題：
</source>
        <translation>Problems:
</translation>
    </message>
    <message>
        <source>  ← 使用中</source>
        <translation>  ← in use</translation>
    </message>
    <message>
        <source>節點：
</source>
        <translation>Relays:
</translation>
    </message>
    <message>
        <source>  （沒有）
</source>
        <translation>  (none)
</translation>
    </message>
    <message>
        <source>未存 Key</source>
        <translation>no key saved</translation>
    </message>
    <message>
        <source>已存 Key</source>
        <translation>key saved</translation>
    </message>
    <message>
        <source>ChatGPT 帳號：
</source>
        <translation>ChatGPT accounts:
</translation>
    </message>
    <message>
        <source>OpenAI 官方 API Key：%1</source>
        <translation>OpenAI API key: %1</translation>
    </message>
    <message>
        <source>未存</source>
        <translation>not saved</translation>
    </message>
    <message>
        <source>已存</source>
        <translation>saved</translation>
    </message>
    <message>
        <source>「%1」只能選 Codex 列出的模型：%2</source>
        <translation>&quot;%1&quot; accepts only the models Codex lists: %2</translation>
    </message>
    <message>
        <source>模型 %1 可以選的推理強度：%2</source>
        <translation>Reasoning efforts model %1 accepts: %2</translation>
    </message>
    <message>
        <source>要轉送的節點：Codex 目前連的「%1」
</source>
        <translation>Relay to forward to: &quot;%1&quot;, the one Codex uses now
</translation>
    </message>
    <message>
        <source>這個設定檔的本機路由已經在執行了（%1 被鎖住）。
</source>
        <translation>A local router for this configuration file is already running (%1 is locked).
</translation>
    </message>
    <message>
        <source>本機路由的通行碼存不進設定檔 %1：%2
</source>
        <translation>The local router&apos;s pass code cannot be stored in the configuration file %1: %2
</translation>
    </message>
    <message>
        <source>本機路由開始在 %1 等候</source>
        <translation>Local router listening on %1</translation>
    </message>
    <message>
        <source>本機路由在 %1 執行中，紀錄寫在 %2。按 Ctrl+C 結束。
</source>
        <translation>Local router running on %1, logging to %2. Press Ctrl+C to stop.
</translation>
    </message>
    <message>
        <source>本機路由結束</source>
        <translation>Local router stopped</translation>
    </message>
    <message>
        <source>
（沒有終端機可以回答，當作「否／取消」；%1）
</source>
        <translation>
(No terminal to answer on, taken as No/Cancel; %1)
</translation>
    </message>
    <message>
        <source>
→ 是（--yes）
</source>
        <translation>
→ Yes (--yes)
</translation>
    </message>
    <message>
        <source>請回答 y 或 n：</source>
        <translation>Please answer y or n: </translation>
    </message>
    <message>
        <source>加上 --yes 會回答「是」</source>
        <translation>--yes answers &quot;Yes&quot;</translation>
    </message>
    <message>
        <source>（是 y／否 n）</source>
        <translation>(Yes y / No n)</translation>
    </message>
    <message>
        <source>（確定 y／取消 n）</source>
        <translation>(OK y / Cancel n)</translation>
    </message>
    <message>
        <source>
（輸入的字不會顯示）&gt; </source>
        <translation>
(what you type is not shown)&gt; </translation>
    </message>
    <message>
        <source>--key-stdin 的標準輸入是空的</source>
        <translation>the standard input for --key-stdin is empty</translation>
    </message>
    <message>
        <source>可以用 --key-stdin 從標準輸入讀入 Key</source>
        <translation>--key-stdin reads the key from standard input</translation>
    </message>
    <message>
        <source>可以用 --codex-home 指定</source>
        <translation>--codex-home names the folder</translation>
    </message>
    <message>
        <source>
（輸入資料夾路徑，直接按 Enter 取消）&gt; </source>
        <translation>
(type a folder path, or press Enter to cancel)&gt; </translation>
    </message>
    <message>
        <source>沒有這個資料夾，請再輸入一次：&gt; </source>
        <translation>No such folder; type it again:&gt; </translation>
    </message>
    <message>
        <source>要切換到哪個帳號？</source>
        <translation>Which account do you want to switch to?</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>可以用 switch chatgpt EMAIL 指定帳號</source>
        <translation>switch chatgpt EMAIL names the account</translation>
    </message>
    <message>
        <source>
編號（直接按 Enter 取消）：</source>
        <translation>
Number (press Enter to cancel): </translation>
    </message>
    <message>
        <source>請輸入 1 到 %1 的編號：</source>
        <translation>Please type a number from 1 to %1: </translation>
    </message>
</context>
<context>
    <name>codex</name>
    <message>
        <source>profile 問題</source>
        <translation>Profile problem</translation>
    </message>
    <message>
        <source>profile 檔案</source>
        <translation>Profile file</translation>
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
        <source>登入資料存放</source>
        <translation>Credential storage</translation>
    </message>
</context>
<context>
    <name>tollvane::App</name>
    <message>
        <source>尚未查詢。按右上「查詢」可看目前的用量與剩餘額度。</source>
        <translation>Not checked yet. Click &quot;Check&quot; at the top right to see the current usage and the quota left.</translation>
    </message>
    <message>
        <source>切換 Codex 的登入身分與呼叫節點</source>
        <translation>Switch Codex&apos;s sign-in and relay</translation>
    </message>
    <message>
        <source>前往下載頁</source>
        <translation>Go to downloads</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>Got it</translation>
    </message>
    <message>
        <source>切換</source>
        <translation>Switch</translation>
    </message>
    <message>
        <source>帳號與節點</source>
        <translation>Accounts &amp; relays</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>用量</source>
        <translation>Usage</translation>
    </message>
    <message>
        <source>操作紀錄</source>
        <translation>Activity log</translation>
    </message>
    <message>
        <source>⚠ 程式內部錯誤：%1</source>
        <translation>⚠ Internal error: %1</translation>
    </message>
    <message>
        <source>程式內部錯誤，這個動作沒有完成：

%1

詳細內容已寫進下方的操作紀錄，回報問題時請一併附上。</source>
        <translation>Internal error; this action was not completed:

%1

The details are in the activity log below; please include them when you report the problem.</translation>
    </message>
</context>
<context>
    <name>tollvane::Dialog</name>
    <message>
        <source>存於 %1</source>
        <translation>saved %1</translation>
    </message>
    <message>
        <source>選擇 ChatGPT 帳號</source>
        <translation>Choose a ChatGPT account</translation>
    </message>
    <message>
        <source>要切換到哪個帳號？</source>
        <translation>Which account do you want to switch to?</translation>
    </message>
    <message>
        <source>這些是本工具在你登入時自動記住的帳號快照。
要刪除的話到「帳號與節點」分頁。</source>
        <translation>These are the account snapshots Tollvane remembered when you signed in.
To delete one, go to the &quot;Accounts &amp; relays&quot; tab.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>切換</source>
        <translation>Switch</translation>
    </message>
</context>
<context>
    <name>tollvane::EndpointEditor</name>
    <message>
        <source>新增節點</source>
        <translation>Add relay</translation>
    </message>
    <message>
        <source>編輯節點</source>
        <translation>Edit relay</translation>
    </message>
    <message>
        <source>呼叫節點設定</source>
        <translation>Relay settings</translation>
    </message>
    <message>
        <source>先選一個範本，再貼上 API Key 就好。</source>
        <translation>Pick a template, then paste the API key.</translation>
    </message>
    <message>
        <source>填名稱和網址就好，其他保持預設通常就能用。</source>
        <translation>A name and an address are enough; the defaults usually work for the rest.</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>儲存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>名稱</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>顯示在切換按鈕上</source>
        <translation>Shown on the switch button</translation>
    </message>
    <message>
        <source>呼叫網址</source>
        <translation>Base URL</translation>
    </message>
    <message>
        <source>到 /v1 為止，結尾不用斜線</source>
        <translation>Up to /v1, no trailing slash</translation>
    </message>
    <message>
        <source>API 格式</source>
        <translation>API format</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>更新清單</source>
        <translation>Refresh list</translation>
    </message>
    <message>
        <source>推理強度</source>
        <translation>Reasoning effort</translation>
    </message>
    <message>
        <source>用量查詢</source>
        <translation>Usage path</translation>
    </message>
    <message>
        <source>例如 /me/usage，留空代表這個節點沒有</source>
        <translation>For example /me/usage; empty when the relay has none</translation>
    </message>
    <message>
        <source>需要 API Key 認證（一般都要勾）</source>
        <translation>Requires API key authentication (usually ticked)</translation>
    </message>
    <message>
        <source>API Key</source>
        <translation>API key</translation>
    </message>
    <message>
        <source>設定…</source>
        <translation>Set…</translation>
    </message>
    <message>
        <source>範本</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>（已加入）</source>
        <translation> (added)</translation>
    </message>
    <message>
        <source>到這裡取得 Key →</source>
        <translation>Get a key here →</translation>
    </message>
</context>
<context>
    <name>tollvane::MiscCard</name>
    <message>
        <source>其他資料</source>
        <translation>Other data</translation>
    </message>
    <message>
        <source>備份資料夾</source>
        <translation>Backup folder</translation>
    </message>
    <message>
        <source> 使用中 </source>
        <translation> In use </translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clean up</translation>
    </message>
</context>
<context>
    <name>tollvane::ModelChooser</name>
    <message>
        <source>更換模型</source>
        <translation>Change model</translation>
    </message>
    <message>
        <source>更換 Codex 使用的模型</source>
        <translation>Change the model Codex uses</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>推理強度</source>
        <translation>Reasoning effort</translation>
    </message>
    <message>
        <source>用預設：%1 / %2</source>
        <translation>Use the default: %1 / %2</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>套用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>tollvane::NodesPage</name>
    <message>
        <source>帳號與節點</source>
        <translation>Accounts &amp; relays</translation>
    </message>
    <message>
        <source>新增節點</source>
        <translation>Add relay</translation>
    </message>
    <message>
        <source>工具記住的每個帳號與節點都列在這裡，刪除會一併清掉它的 Key。</source>
        <translation>Every account and relay Tollvane remembers is listed here; deleting one also clears its key.</translation>
    </message>
    <message>
        <source> 使用中 </source>
        <translation> In use </translation>
    </message>
</context>
<context>
    <name>tollvane::QtHost</name>
    <message>
        <source>確定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>tollvane::SettingsPage</name>
    <message>
        <source>省額度設定</source>
        <translation>Quota saver</translation>
    </message>
    <message>
        <source>調低上下文上限讓 Codex 更早壓縮對話，同樣額度可多用約 1.5~2 倍，對回答品質影響很小。</source>
        <translation>A lower context limit makes Codex compact the conversation sooner: the same quota lasts about 1.5–2 times as long, with little effect on the answers.</translation>
    </message>
    <message>
        <source>啟用省額度設定（預設開啟，需重開 Codex 生效）</source>
        <translation>Use the quota saver (on by default; takes effect when Codex restarts)</translation>
    </message>
    <message>
        <source>本機路由</source>
        <translation>Local router</translation>
    </message>
    <message>
        <source>啟動路由</source>
        <translation>Start router</translation>
    </message>
    <message>
        <source>關閉本機路由</source>
        <translation>Turn off</translation>
    </message>
    <message>
        <source>開啟本機路由</source>
        <translation>Turn on</translation>
    </message>
    <message>
        <source>路由還沒有紀錄。</source>
        <translation>The router has no log yet.</translation>
    </message>
    <message>
        <source>開啟後 Codex 只連到這台電腦上的路由，由路由轉送到目前的節點並加上 Key；之後在首頁切換節點不必重新啟動 Codex。路由要一直執行才收得到請求。</source>
        <translation>When it is on, Codex connects only to the router on this computer, which forwards to the current relay and adds the key; switching relays on the first tab then needs no Codex restart. The router must keep running to receive requests.</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>檢查更新</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>目前版本 v%1</source>
        <translation>Current version v%1</translation>
    </message>
    <message>
        <source>啟動時檢查有沒有新版本</source>
        <translation>Check for a new version at start-up</translation>
    </message>
    <message>
        <source>只會連到 %1 讀取下載連結的檔名來比對版本，不會上傳任何東西，也不會自動下載或安裝。
有新版時上面會出現提示條，按「前往下載頁」自己下載新的壓縮檔。</source>
        <translation>Only reads the file names of the download links on %1 to compare versions; nothing is uploaded, downloaded or installed.
When there is a new version a bar appears at the top; click &quot;Go to downloads&quot; to get the new archive yourself.</translation>
    </message>
    <message>
        <source>語言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>跟隨系統</source>
        <translation>System</translation>
    </message>
    <message>
        <source>「跟隨系統」：系統的語言是中文或沒有設定時用繁體中文，其他語言用 English。
改了之後重新啟動 Tollvane 才會套用。</source>
        <translation>&quot;System&quot;: Traditional Chinese when the system&apos;s language is Chinese or none is set, English for any other language.
A change applies after Tollvane restarts.</translation>
    </message>
    <message>
        <source>設定檔位置</source>
        <translation>Configuration file</translation>
    </message>
    <message>
        <source>開啟資料夾</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>記住的節點與 API Key 都在這個檔案，就放在程式旁邊。備份或清除直接處理它就好。
Key 用 Windows 帳號加密，整包複製到別台電腦也解不開。</source>
        <translation>The relays and API keys Tollvane remembers are in this file, right beside the program. Back it up or clear it directly.
Keys are encrypted with your Windows account: copied to another computer they cannot be decrypted.</translation>
    </message>
    <message>
        <source>程式旁邊不能寫入，已改存到系統資料夾：
    %1
把程式移到桌面或文件夾再執行，就會存在旁邊。</source>
        <translation>The program&apos;s folder is not writable, so the file is in the system folder instead:
    %1
Move the program to the desktop or a documents folder and run it again to keep it beside the program.</translation>
    </message>
</context>
<context>
    <name>tollvane::SkillPage</name>
    <message>
        <source>安裝 / 更新</source>
        <translation>Install / update</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Codex 內建的作圖工具寫死在程式裡，不理會 config.toml 的節點設定，走 Qervo
時一定失敗。裝上這個 skill，它才知道要改打 Qervo 的圖片 / 語音 / Embedding 端點。</source>
        <translation>Codex&apos;s built-in image tool is hard-wired and ignores the relay in config.toml, so through Qervo
it always fails. With this skill installed, Codex knows to call Qervo&apos;s image / speech / embedding endpoints.</translation>
    </message>
    <message>
        <source>切到自訂節點時，把 API Key 與網址寫進 config.toml 的環境變數</source>
        <translation>On a switch to a relay, write the API key and address into config.toml&apos;s environment variables</translation>
    </message>
    <message>
        <source>        QERVO_API_KEY / OPENAI_API_KEY / OPENAI_BASE_URL，切回其他模式時會自動移除。</source>
        <translation>        QERVO_API_KEY / OPENAI_API_KEY / OPENAI_BASE_URL; removed on a switch to another mode.</translation>
    </message>
    <message>
        <source>取得 Qervo API Key</source>
        <translation>Get a Qervo API key</translation>
    </message>
    <message>
        <source>API 使用教學</source>
        <translation>API guide</translation>
    </message>
    <message>
        <source>狀態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Location</translation>
    </message>
</context>
<context>
    <name>tollvane::SwitchPage</name>
    <message>
        <source>目前狀態</source>
        <translation>Current state</translation>
    </message>
    <message>
        <source>重新整理</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>更換模型…</source>
        <translation>Change model…</translation>
    </message>
    <message>
        <source>讀取中…</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>加入節點清單</source>
        <translation>Add to relay list</translation>
    </message>
    <message>
        <source>Codex 資料夾</source>
        <translation>Codex folder</translation>
    </message>
    <message>
        <source>尋找中…</source>
        <translation>Searching…</translation>
    </message>
    <message>
        <source>變更…</source>
        <translation>Change…</translation>
    </message>
    <message>
        <source>重新偵測</source>
        <translation>Detect again</translation>
    </message>
    <message>
        <source>切換到</source>
        <translation>Switch to</translation>
    </message>
</context>
<context>
    <name>tollvane::UsagePage</name>
    <message>
        <source>Qervo API 用量</source>
        <translation>Qervo API usage</translation>
    </message>
    <message>
        <source>查詢</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>節點設定…</source>
        <translation>Relay settings…</translation>
    </message>
    <message>
        <source>原始 JSON…</source>
        <translation>Raw JSON…</translation>
    </message>
    <message>
        <source>額度剩餘 %1%</source>
        <translation>%1% of quota left</translation>
    </message>
    <message>
        <source>/me/usage 原始回應</source>
        <translation>/me/usage raw reply</translation>
    </message>
</context>
</TS>
