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
    <message>
        <source>「%1」不是 Tollvane 的視窗元件</source>
        <translation>&quot;%1&quot; is not Tollvane&apos;s window library</translation>
    </message>
    <message>
        <source>「%1」屬於另一版的 Tollvane（%2），這個程式是 %3</source>
        <translation>&quot;%1&quot; belongs to another build of Tollvane (%2); this program is %3</translation>
    </message>
    <message>
        <source>視窗元件載入失敗，請重新安裝 Tollvane：

</source>
        <translation>The window library could not be loaded. Please reinstall Tollvane:

</translation>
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
        <source>route 後面只能接 on、off 或 queue：%1</source>
        <translation>route takes only on, off or queue: %1</translation>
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
    <message>
        <source>route queue [名稱|ID …]</source>
        <translation>route queue [NAME|ID …]</translation>
    </message>
    <message>
        <source>設定本機路由的備援佇列；不給名稱時列出目前的佇列</source>
        <translation>Set the local router&apos;s failover queue; without names, list the queue as it is</translation>
    </message>
    <message>
        <source>  第一個是路由轉送的節點，它連不上、逾時、回 408／429／5xx、Key 被拒，或串流一開始就是錯誤時，
  同一個要求改送佇列裡的下一個（還沒有任何內容送到 Codex 時）。連續失敗 3 次的節點暫停 30 秒。
</source>
        <translation>  The router forwards to the first. When it is unreachable, times out, answers 408/429/5xx, refuses the key or
  starts its stream with an error, the request goes to the next (before anything reaches Codex). 3 failures in a row pause a relay for 30 s.
</translation>
    </message>
    <message>
        <source>route queue 不用 --port。</source>
        <translation>route queue takes no --port.</translation>
    </message>
    <message>
        <source>本機路由的備援佇列（依序）：
</source>
        <translation>The local router&apos;s failover queue (in order):
</translation>
    </message>
    <message>
        <source>%1（已刪除，路由會略過）</source>
        <translation>%1 (deleted; the router skips it)</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>本機路由的備援佇列是空的。
</source>
        <translation>The local router&apos;s failover queue is empty.
</translation>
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
        <source>config.toml 最上層有 profile = &quot;%1&quot;：新版 Codex 遇到它會無法啟動。請把 %2 的設定移到 %3，刪掉這一行，改用 codex --profile %1 啟動。</source>
        <translation>config.toml has profile = &quot;%1&quot; at the top level: newer versions of Codex fail to start with it. Move the settings of %2 into %3, delete this line, and start Codex with codex --profile %1 instead.</translation>
    </message>
    <message>
        <source>config.toml 最上層的 profile = &quot;%1&quot; 找不到 %2：舊版 Codex 會因此無法啟動，新版 Codex 也不接受這一行。請刪掉它，需要 profile 的話放在 %3，用 codex --profile %1 啟動。</source>
        <translation>profile = &quot;%1&quot; at the top level of config.toml has no %2: older versions of Codex fail to start because of it, and newer ones do not accept the line at all. Delete it; if you need the profile, put it in %3 and start Codex with codex --profile %1.</translation>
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
    <name>router</name>
    <message>
        <source>連不上</source>
        <translation>unreachable</translation>
    </message>
    <message>
        <source>TLS 錯誤</source>
        <translation>TLS error</translation>
    </message>
    <message>
        <source>逾時</source>
        <translation>timeout</translation>
    </message>
    <message>
        <source>HTTP 錯誤</source>
        <translation>HTTP error</translation>
    </message>
    <message>
        <source>Key 被拒</source>
        <translation>key refused</translation>
    </message>
    <message>
        <source>串流錯誤</source>
        <translation>stream error</translation>
    </message>
    <message>
        <source>中途斷線</source>
        <translation>cut off</translation>
    </message>
    <message>
        <source>Key 已失效</source>
        <translation>Key no longer valid</translation>
    </message>
    <message>
        <source>暫停中（還有 %1 秒）</source>
        <translation>Paused (%1 s left)</translation>
    </message>
    <message>
        <source>等候試探</source>
        <translation>Waiting for a trial request</translation>
    </message>
    <message>
        <source>最近失敗</source>
        <translation>Failed recently</translation>
    </message>
    <message>
        <source>尚未使用</source>
        <translation>Not used yet</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message>
        <source>要求 %1・成功 %2・失敗 %3</source>
        <translation>%1 requests · %2 succeeded · %3 failed</translation>
    </message>
    <message>
        <source>要求 %1・成功 %2・失敗 %3（%4）</source>
        <translation>%1 requests · %2 succeeded · %3 failed (%4)</translation>
    </message>
    <message>
        <source>首位元組 %1 ms</source>
        <translation>first byte %1 ms</translation>
    </message>
    <message>
        <source>・</source>
        <translation> · </translation>
    </message>
    <message>
        <source>上次完整結束</source>
        <translation>last reply complete</translation>
    </message>
    <message>
        <source>上次沒有完整結束</source>
        <translation>last reply incomplete</translation>
    </message>
    <message>
        <source>最後錯誤：%1</source>
        <translation>Last error: %1</translation>
    </message>
    <message>
        <source>這個要求已經經過 Tollvane 的本機路由一次，不再轉送（會繞回自己）。</source>
        <translation>This request has already passed through Tollvane&apos;s local router once; it is not forwarded again (it would loop back).</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：要求沒有帶通行碼（X-Tollvane-Token），不轉送。請用 Tollvane 設定 Codex。</source>
        <translation>Tollvane local router: the request has no pass code (X-Tollvane-Token), so it is not forwarded. Set Codex up with Tollvane.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：通行碼不對，不轉送。請用 Tollvane 重新設定 Codex 的本機路由。</source>
        <translation>Tollvane local router: the pass code is wrong, so the request is not forwarded. Set up Codex&apos;s local router again with Tollvane.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由只轉送 /v1/ 之下的要求。</source>
        <translation>Tollvane&apos;s local router forwards only requests under /v1/.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：%1</source>
        <translation>Tollvane local router: %1</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」沒有存 API Key。</source>
        <translation>Tollvane local router: the relay &quot;%1&quot; has no API key stored.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」的網址無法使用。</source>
        <translation>Tollvane local router: the URL of the relay &quot;%1&quot; cannot be used.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」的網址就是本機路由自己，不轉送（會繞回自己）。</source>
        <translation>Tollvane local router: the URL of the relay &quot;%1&quot; is the local router itself; the request is not forwarded (it would loop back).</translation>
    </message>
    <message>
        <source>轉送到節點「%1」（%2）</source>
        <translation>Forwarding to the relay &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>「%1」</source>
        <translation>&quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1，接著依序改走%2</source>
        <translation>%1, then in turn to %2</translation>
    </message>
    <message>
        <source>還沒有選定要轉送的節點。</source>
        <translation>No relay has been chosen to forward to yet.</translation>
    </message>
    <message>
        <source>要轉送的節點（ID %1）已經不在設定檔裡。</source>
        <translation>The relay to forward to (ID %1) is no longer in the configuration file.</translation>
    </message>
    <message>
        <source>設定檔還沒讀到。</source>
        <translation>The configuration file has not been read yet.</translation>
    </message>
    <message>
        <source>設定檔 %1 不見了</source>
        <translation>the configuration file %1 is gone</translation>
    </message>
    <message>
        <source>設定檔 %1 讀不到：%2</source>
        <translation>the configuration file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>繼續用上次讀到的設定，因為%1。</source>
        <translation>Going on with the settings read last time, because %1.</translation>
    </message>
    <message>
        <source>節點中途斷線</source>
        <translation>The relay cut off midway</translation>
    </message>
    <message>
        <source>串流沒有結束事件就關閉了</source>
        <translation>the stream closed without a closing event</translation>
    </message>
    <message>
        <source>用戶端中途離開</source>
        <translation>The client left midway</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：要求的內容太大，不轉送。</source>
        <translation>Tollvane local router: the request body is too large, so it is not forwarded.</translation>
    </message>
    <message>
        <source>內容超過 %1 MB，不重送到下一個節點</source>
        <translation>body over %1 MB, not sent again to the next relay</translation>
    </message>
    <message>
        <source>%1 秒內沒有回應</source>
        <translation>no answer within %1 s</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」%2。</source>
        <translation>Tollvane local router: relay &quot;%1&quot;: %2.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」沒有回應：%2</source>
        <translation>Tollvane local router: the relay &quot;%1&quot; did not answer: %2</translation>
    </message>
    <message>
        <source>%1：%2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>節點中途斷線：%1</source>
        <translation>The relay cut off midway: %1</translation>
    </message>
    <message>
        <source>串流以 %1 結束</source>
        <translation>the stream ended with %1</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」在回覆途中斷線，這次的回覆不完整。重試時會改走佇列裡的下一個節點。</source>
        <translation>Tollvane local router: the relay &quot;%1&quot; cut off in the middle of its reply, so this reply is incomplete. A retry goes to the next relay in the queue.</translation>
    </message>
    <message>
        <source>Tollvane 本機路由：節點「%1」在回覆途中斷線（%2），這次的回覆不完整。重試時會改走佇列裡的下一個節點。</source>
        <translation>Tollvane local router: the relay &quot;%1&quot; cut off in the middle of its reply (%2), so this reply is incomplete. A retry goes to the next relay in the queue.</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>先前失敗：%1</source>
        <translation>failed before: %1</translation>
    </message>
    <message>
        <source>連接埠 %1 已經有別的程式在用。</source>
        <translation>Another program is already using port %1.</translation>
    </message>
    <message>
        <source>本機路由無法在 %1 上等候連線（錯誤 %2）。</source>
        <translation>The local router cannot listen on %1 (error %2).</translation>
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
    <name>switching</name>
    <message>
        <source>看不出「呼叫網址」要連到哪一台伺服器，已記住的 API Key 不會送出。
請填 http:// 或 https:// 開頭的網址。</source>
        <translation>Cannot tell which server the &quot;Base URL&quot; points to, so the saved API key will not be sent.
Enter an address starting with http:// or https://.</translation>
    </message>
    <message>
        <source>「呼叫網址」欄指向 %1，這個節點儲存的網址在 %2。

要把這個節點記住的 API Key 送到 %3 查詢模型清單嗎？

網址打錯或換成別家服務時，Key 就交給了對方。別家服務請先按 API Key 旁邊的「設定…」貼上它自己的 Key。</source>
        <translation>The &quot;Base URL&quot; field points to %1, but this relay&apos;s saved address is on %2.

Send the API key saved for this relay to %3 to fetch its model list?

If the address is mistyped or belongs to another service, that service gets the key. For another service, first click &quot;Set…&quot; next to the API key and paste its own key.</translation>
    </message>
    <message>
        <source>「呼叫網址」欄指向 %1，這個節點還沒有儲存過網址。

要把這個節點記住的 API Key 送到 %2 查詢模型清單嗎？

網址打錯或換成別家服務時，Key 就交給了對方。別家服務請先按 API Key 旁邊的「設定…」貼上它自己的 Key。</source>
        <translation>The &quot;Base URL&quot; field points to %1, and this relay has no saved address yet.

Send the API key saved for this relay to %2 to fetch its model list?

If the address is mistyped or belongs to another service, that service gets the key. For another service, first click &quot;Set…&quot; next to the API key and paste its own key.</translation>
    </message>
    <message>
        <source>會寫入 config.toml 的 [model_providers.%1]</source>
        <translation>Will be written to [model_providers.%1] in config.toml</translation>
    </message>
    <message>
        <source>請貼上「%1」的 API Key：</source>
        <translation>Paste the API key for &quot;%1&quot;:</translation>
    </message>
    <message>
        <source>已儲存節點「%1」（%2）</source>
        <translation>Saved relay &quot;%1&quot; (%2)</translation>
    </message>
    <message>
        <source>⚠ 這是 Codex 目前正在用的節點。

刪掉之後 Codex 還是會繼續打這個網址，但工具就不認得它了，狀態會顯示成「未登記的節點」。

建議先切換到別的模式再刪除。</source>
        <translation>⚠ Codex is using this relay right now.

After deleting it, Codex keeps calling this address, but Tollvane no longer knows it: the status will show &quot;Unregistered relay&quot;.

Switch to another mode first, then delete it.</translation>
    </message>
    <message>
        <source>已記住的 API Key 會一併刪除。
config.toml 裡的設定不會動，下次切換到其他模式時才會清掉。</source>
        <translation>Its saved API key is deleted too.
config.toml is left as it is; the relay&apos;s settings are cleaned up at the next switch to another mode.</translation>
    </message>
    <message>
        <source>

之後想加回來：按「新增節點」選「%1」，網址等設定會自動填好，只要再貼一次 Key。</source>
        <translation>

To add it back later: click &quot;Add relay&quot; and choose &quot;%1&quot;; the address and the other settings are filled in, and you only paste the key again.</translation>
    </message>
    <message>
        <source>要刪除節點「%1」嗎？

%2</source>
        <translation>Delete relay &quot;%1&quot;?

%2</translation>
    </message>
    <message>
        <source>已刪除節點「%1」</source>
        <translation>Deleted relay &quot;%1&quot;</translation>
    </message>
    <message>
        <source>請先填呼叫網址。</source>
        <translation>Enter the base URL first.</translation>
    </message>
    <message>
        <source>這個節點還沒有 API Key，請先按下面 API Key 旁邊的「設定…」貼上。</source>
        <translation>This relay has no API key yet. First click &quot;Set…&quot; next to the API key below and paste it.</translation>
    </message>
    <message>
        <source>查詢「%1」提供的模型清單中…</source>
        <translation>Fetching the model list of &quot;%1&quot;…</translation>
    </message>
    <message>
        <source>模型清單查詢失敗：%1</source>
        <translation>Could not fetch the model list: %1</translation>
    </message>
    <message>
        <source>查詢失敗：
%1</source>
        <translation>The request failed:
%1</translation>
    </message>
    <message>
        <source>伺服器沒有回傳可用於 Codex 的模型。</source>
        <translation>The server returned no models that Codex can use.</translation>
    </message>
    <message>
        <source>「%1」提供 %2 個可用模型。</source>
        <translation>Models offered by &quot;%1&quot;: %2.</translation>
    </message>
    <message>
        <source>這看起來是 OpenAI 官方的 Key，不是「%1」的 Key。

填在這裡的話，你的 OpenAI Key 會被送去這個節點的網址。</source>
        <translation>This looks like an OpenAI API key, not a key for &quot;%1&quot;.

If you enter it here, your OpenAI key is sent to this relay&apos;s address.</translation>
    </message>
    <message>
        <source>這把 Key 已經存成節點「%1」的 Key 了。

「OpenAI 官方 API」是直接連 %2，用節點的 Key 一定會失敗。</source>
        <translation>This key is already saved as the key of relay &quot;%1&quot;.

The OpenAI API connects straight to %2, so a relay&apos;s key will always fail there.</translation>
    </message>
    <message>
        <source>這看起來是中轉站（BrisoltAPI）發的 Key，不是 OpenAI 官方的 Key。

要用它請按「否」，回去點那個節點的卡片輸入。</source>
        <translation>This looks like a key issued by a relay (BrisoltAPI), not an OpenAI API key.

To use it, click &quot;No&quot; and enter it on that relay&apos;s card instead.</translation>
    </message>
    <message>
        <source>這裡要填的是 OpenAI 官方（%1）的 Key，現在都是 %2 開頭。

你貼的這把看起來不是。如果它是 Qervo 或 BrisoltAPI 的 Key，請按「否」，回去點那張節點卡片輸入 —— 填在這裡的話，Codex 會拿它去打 OpenAI 官方，全部都會失敗。</source>
        <translation>This is the place for an OpenAI API key (%1); such keys now start with %2.

The one you pasted does not look like one. If it is a Qervo or BrisoltAPI key, click &quot;No&quot; and enter it on that relay&apos;s card instead. Entered here, Codex would send it to OpenAI and every request would fail.</translation>
    </message>
    <message>
        <source>%1

仍要用這把 Key 嗎？</source>
        <translation>%1

Use this key anyway?</translation>
    </message>
    <message>
        <source>目前：%1 / %2（%3）
改完要重新啟動 Codex App 才會生效。</source>
        <translation>Now: %1 / %2 (%3)
Restart the Codex app for a change to take effect.</translation>
    </message>
    <message>
        <source>目前沒有登入任何模式，先切換到一種模式再換模型。</source>
        <translation>Codex is not signed in to any mode. Switch to a mode first, then change the model.</translation>
    </message>
    <message>
        <source>請選一個模型。</source>
        <translation>Choose a model.</translation>
    </message>
    <message>
        <source>更換模型為 %1 / %2</source>
        <translation>Change the model to %1 / %2</translation>
    </message>
    <message>
        <source>寫入 config.toml 失敗：
%1</source>
        <translation>Could not write config.toml:
%1</translation>
    </message>
    <message>
        <source>模型改成 %1 / %2（%3）</source>
        <translation>Model changed to %1 / %2 (%3)</translation>
    </message>
    <message>
        <source>已改成 %1 / %2。

請重新啟動 Codex App 讓設定生效。</source>
        <translation>Changed to %1 / %2.

Restart the Codex app for the settings to take effect.</translation>
    </message>
    <message>
        <source>存於 %1</source>
        <translation>saved %1</translation>
    </message>
    <message>
        <source>ChatGPT 登入帳號</source>
        <translation>ChatGPT account</translation>
    </message>
    <message>
        <source>刪除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>目前登入中 · 工具沒有記住，之後就沒辦法一鍵切回</source>
        <translation>Signed in now · not remembered, so you cannot switch back to it in one click later</translation>
    </message>
    <message>
        <source>記住</source>
        <translation>Remember</translation>
    </message>
    <message>
        <source>OpenAI 官方 API</source>
        <translation>OpenAI API</translation>
    </message>
    <message>
        <source>已存 Key %1</source>
        <translation>Key saved: %1</translation>
    </message>
    <message>
        <source>⚠ 不像 OpenAI 官方的 Key，可能是節點的 Key 貼錯地方</source>
        <translation>⚠ Does not look like an OpenAI API key; it may be a relay&apos;s key pasted in the wrong place</translation>
    </message>
    <message>
        <source>清除 Key</source>
        <translation>Clear key</translation>
    </message>
    <message>
        <source>⚠ Key 已失效（按編輯換一把）</source>
        <translation>⚠ Key rejected (click Edit to replace it)</translation>
    </message>
    <message>
        <source>已存 Key</source>
        <translation>Key saved</translation>
    </message>
    <message>
        <source>無用量查詢</source>
        <translation>No usage lookup</translation>
    </message>
    <message>
        <source>編輯</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>要刪除記住的 ChatGPT 帳號「%1」嗎？

只是讓工具忘記，不會影響 Codex 目前的登入狀態。
它正在登入中的話，工具也不會再自動記回來；之後想記住，到這個分頁按它旁邊的「記住」。</source>
        <translation>Delete the saved ChatGPT account &quot;%1&quot;?

Tollvane only forgets it; Codex&apos;s current sign-in is not affected.
If it is the account signed in now, Tollvane will not remember it again by itself; to remember it later, click &quot;Remember&quot; next to it on this tab.</translation>
    </message>
    <message>
        <source>已忘記 ChatGPT 帳號 %1</source>
        <translation>Forgot ChatGPT account %1</translation>
    </message>
    <message>
        <source>已記住 ChatGPT 帳號 %1（加密保存，之後可一鍵切回）</source>
        <translation>Remembered ChatGPT account %1 (stored encrypted, so you can switch back to it in one click)</translation>
    </message>
    <message>
        <source>要清除記住的原生 OpenAI API Key 嗎？

下次切換到原生 OpenAI 時要重新輸入。</source>
        <translation>Clear the saved OpenAI API key?

You will have to enter it again at the next switch to the OpenAI API.</translation>
    </message>
    <message>
        <source>已清除記住的 OpenAI API Key</source>
        <translation>Cleared the saved OpenAI API key</translation>
    </message>
    <message>
        <source>還沒有記住任何帳號或節點。</source>
        <translation>No accounts or relays saved yet.</translation>
    </message>
    <message>
        <source>還沒讀到 Codex 的設定。</source>
        <translation>Codex&apos;s settings have not been read yet.</translation>
    </message>
    <message>
        <source>未開啟：Codex 直接連節點或 OpenAI。</source>
        <translation>Off: Codex connects straight to a relay or to OpenAI.</translation>
    </message>
    <message>
        <source>
開啟後由路由轉送到「%1」，之後切換節點不必重新啟動 Codex。</source>
        <translation>
Once on, the router forwards to &quot;%1&quot;, and switching relays no longer needs a Codex restart.</translation>
    </message>
    <message>
        <source>
要先切換到一個節點，才能開啟本機路由。</source>
        <translation>
Switch to a relay first; then the local router can be turned on.</translation>
    </message>
    <message>
        <source>已開啟：Codex 連到 %1，轉送到「%2」。</source>
        <translation>On: Codex connects to %1, forwarded to &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>已開啟：Codex 連到 %1，但設定檔沒有記下要轉送到哪個節點：請在首頁切換到一個節點。</source>
        <translation>On: Codex connects to %1, but the configuration file does not say which relay to forward to. Switch to a relay on the Switch tab.</translation>
    </message>
    <message>
        <source>路由執行中，關掉這個視窗也會繼續執行。</source>
        <translation>The router is running and keeps running after this window closes.</translation>
    </message>
    <message>
        <source>路由沒有在執行。</source>
        <translation>The router is not running.</translation>
    </message>
    <message>
        <source>路由沒有在執行：Codex 的請求現在沒人接收，請按「啟動路由」。</source>
        <translation>The router is not running: nothing receives Codex&apos;s requests now. Click &quot;Start router&quot;.</translation>
    </message>
    <message>
        <source>路由沒有在執行：Codex 的請求現在沒人接收。這裡無法啟動路由，請在命令列執行 tollvane route（保持開著）。</source>
        <translation>The router is not running: nothing receives Codex&apos;s requests now. It cannot be started from here; run tollvane route on the command line (and keep it open).</translation>
    </message>
    <message>
        <source>這裡無法啟動路由，請在命令列執行 tollvane route（保持開著）。</source>
        <translation>The router cannot be started from here; run tollvane route on the command line (and keep it open).</translation>
    </message>
    <message>
        <source>已在背景啟動本機路由（程序編號 %1），關掉這個視窗也會繼續執行。</source>
        <translation>Started the local router in the background (process ID %1); it keeps running after this window closes.</translation>
    </message>
    <message>
        <source>無法啟動本機路由：%1</source>
        <translation>Could not start the local router: %1</translation>
    </message>
    <message>
        <source>看起來你是直接從壓縮檔裡點開這個程式的。

這樣程式其實是在暫存資料夾裡執行，設定放在那裡關掉就不見，所以這次先存到系統資料夾。

建議先把壓縮檔「解壓縮」到桌面或文件夾，再執行裡面的 exe。</source>
        <translation>It looks like you opened this program straight from inside a zip file.

That way it actually runs in a temporary folder, and settings kept there are gone once it closes, so this time they are saved in the system folder.

Extract the zip file to your desktop or Documents first, then run the exe inside.</translation>
    </message>
    <message>
        <source>找不到 Codex 的設定資料夾 .codex

請在接下來的視窗中手動選取它。常見位置：
    Windows：C:\Users\你的帳號\.codex
    macOS：/Users/你的帳號/.codex

提示：這個資料夾以點開頭，檔案總管可能預設隱藏。
可在檔案總管網址列直接貼上  %USERPROFILE%\.codex  後按 Enter。</source>
        <translation>Codex&apos;s settings folder .codex was not found.

Choose it yourself in the next window. Usual places:
    Windows: C:\Users\&lt;your account&gt;\.codex
    macOS: /Users/&lt;your account&gt;/.codex

Tip: the folder&apos;s name starts with a dot, so File Explorer may hide it.
You can paste  %USERPROFILE%\.codex  into File Explorer&apos;s address bar and press Enter.</translation>
    </message>
    <message>
        <source>請選擇 Codex 的 .codex 設定資料夾</source>
        <translation>Choose Codex&apos;s .codex settings folder</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>本機路由（%1）</source>
        <translation>Local router (%1)</translation>
    </message>
    <message>
        <source>本機路由</source>
        <translation>Local router</translation>
    </message>
    <message>
        <source>API Key（%1）</source>
        <translation>API key (%1)</translation>
    </message>
    <message>
        <source>完全關閉 Codex App（新版改名叫 ChatGPT；右下角工作列圖示按右鍵 → Exit）</source>
        <translation>quit the Codex app completely (now called ChatGPT; right-click its icon at the bottom right of the taskbar → Exit)</translation>
    </message>
    <message>
        <source>完全關閉 Codex（終端機裡的 codex 與 Codex App 都要結束）</source>
        <translation>quit Codex completely (both codex in the terminal and the Codex app)</translation>
    </message>
    <message>
        <source>本機路由開啟中：切換節點不必關閉 Codex，下一個請求就會送到新的節點。切換到 ChatGPT、OpenAI 官方或登出時，仍要先%1，切換後重開才生效。</source>
        <translation>Local router on: switching relays needs no Codex restart; the next request goes to the new relay. To switch to ChatGPT or the OpenAI API, or to sign out, still %1 first, and start it again after the switch.</translation>
    </message>
    <message>
        <source>切換前請%1，切換後重開才生效。</source>
        <translation>Before switching, %1; start it again after the switch for the change to take effect.</translation>
    </message>
    <message>
        <source>已存 %1 個帳號</source>
        <translation>Saved accounts: %1</translation>
    </message>
    <message>
        <source>需在 Codex 中登入</source>
        <translation>Sign in in Codex first</translation>
    </message>
    <message>
        <source>需輸入 Key</source>
        <translation>Key needed</translation>
    </message>
    <message>
        <source>需 OpenAI 官方的 Key</source>
        <translation>OpenAI API key needed</translation>
    </message>
    <message>
        <source>✓ 目前使用中 · Key 已失效</source>
        <translation>✓ In use · key rejected</translation>
    </message>
    <message>
        <source>⚠ Key 已失效</source>
        <translation>⚠ Key rejected</translation>
    </message>
    <message>
        <source>✓ 目前使用中</source>
        <translation>✓ In use</translation>
    </message>
    <message>
        <source> · 剩餘 %1%</source>
        <translation> · %1% left</translation>
    </message>
    <message>
        <source>⚠ 設定檔的節點清單（endpoints）第 %1 筆不是節點資料，工具不會使用它，檔案裡的內容保持原樣。</source>
        <translation>⚠ Entry %1 of the relay list (endpoints) in the configuration file is not a relay; Tollvane will not use it and leaves it in the file as it is.</translation>
    </message>
    <message>
        <source>偵測到設定來自另一台電腦或另一個 Windows 使用者（%1）：解不開的 Key 不會使用，請重新輸入。</source>
        <translation>The settings come from another computer or another Windows user (%1): keys that cannot be decrypted are not used; enter them again.</translation>
    </message>
    <message>
        <source>設定檔：%1</source>
        <translation>Configuration file: %1</translation>
    </message>
    <message>
        <source>程式旁邊不能寫入（%1），已改存到系統資料夾。</source>
        <translation>Cannot write next to the program (%1); the settings are saved in the system folder instead.</translation>
    </message>
    <message>
        <source>發現舊版留下的設定檔：%1（新版不會讀它，確認沒問題後可自行刪除）</source>
        <translation>Found a configuration file left by an older version: %1 (the new version does not read it; delete it yourself once you are sure it is not needed)</translation>
    </message>
    <message>
        <source>使用上次記住的路徑</source>
        <translation>remembered from last time</translation>
    </message>
    <message>
        <source>自動偵測成功，另外找到 %1 個候選</source>
        <translation>detected automatically; other candidates found: %1</translation>
    </message>
    <message>
        <source>自動偵測成功</source>
        <translation>detected automatically</translation>
    </message>
    <message>
        <source>找不到 .codex 資料夾。</source>
        <translation>No .codex folder found.</translation>
    </message>
    <message>
        <source>已取消選取。</source>
        <translation>Selection cancelled.</translation>
    </message>
    <message>
        <source>這個資料夾看起來不像 .codex：
%1

裡面沒有 config.toml 或 auth.json。
仍要使用嗎？</source>
        <translation>This folder does not look like .codex:
%1

It holds no config.toml or auth.json.
Use it anyway?</translation>
    </message>
    <message>
        <source>手動選取</source>
        <translation>chosen by hand</translation>
    </message>
    <message>
        <source>Codex 資料夾：%1（%2）</source>
        <translation>Codex folder: %1 (%2)</translation>
    </message>
    <message>
        <source>⚠ 設定存檔失敗：%1（輸入的 Key 不會被記住）</source>
        <translation>⚠ Could not save the settings: %1 (keys you enter will not be remembered)</translation>
    </message>
    <message>
        <source>⚠ 沒辦法鎖定 %1：%2。無法確定有沒有其他程式正在修改 Codex 的設定檔，這次不從設定學 Key。</source>
        <translation>⚠ Could not lock %1: %2. There is no telling whether another program is changing Codex&apos;s configuration files, so no keys are learnt from them this time.</translation>
    </message>
    <message>
        <source>沒辦法鎖定 %1：
%2

無法確定有沒有其他程式（另一個 Tollvane 視窗或命令列）正在修改 Codex 的設定檔，所以這次不會從設定檔學任何 Key，也沒辦法改寫它們。</source>
        <translation>Could not lock %1:
%2

There is no telling whether another program (another Tollvane window or the command line) is changing Codex&apos;s configuration files, so no keys are learnt from them this time, and they cannot be rewritten.</translation>
    </message>
    <message>
        <source>修改 Codex 設定檔</source>
        <translation>change of Codex&apos;s configuration files</translation>
    </message>
    <message>
        <source>auth.json 與 config.toml 都還是原來的內容</source>
        <translation>auth.json and config.toml still hold their original contents</translation>
    </message>
    <message>
        <source>已從修改前的備份還原 %1</source>
        <translation>restored %1 from the backup made before the change</translation>
    </message>
    <message>
        <source>⚠ 上一次%1沒有做完：%2</source>
        <translation>⚠ The last operation (%1) did not finish: %2</translation>
    </message>
    <message>
        <source>⚠ 上一次%1沒有做完（%2 開始）：%3</source>
        <translation>⚠ The last operation (%1, started %2) did not finish: %3</translation>
    </message>
    <message>
        <source>⚠ %1 在中斷之後又被改過（可能是 Codex 更新了登入，或是手動修改），改過的內容已備份成 %2</source>
        <translation>⚠ %1 was changed again after the interruption (maybe Codex renewed its sign-in, or it was edited by hand); the changed contents were backed up as %2</translation>
    </message>
    <message>
        <source>

%1 在中斷之後又被改過（可能是 Codex 更新了登入，或是手動修改）。為了讓兩個檔案一致，它也還原成修改前的內容；改過的內容已先備份成：
%2
需要的話可以把它複製回去。</source>
        <translation>

%1 was changed again after the interruption (maybe Codex renewed its sign-in, or it was edited by hand). To keep the two files consistent, it was restored to its contents before the change too; the changed contents were backed up first as:
%2
Copy it back if you need it.</translation>
    </message>
    <message>
        <source>上一次%1沒有做完，Codex 的設定檔可能只改了一半（程式在寫入途中被中斷，或是失敗後沒能還原）。

</source>
        <translation>The last operation (%1) did not finish, so Codex&apos;s configuration files may be only half changed (the program was interrupted while writing, or could not restore them after a failure).

</translation>
    </message>
    <message>
        <source>auth.json 與 config.toml 都還是原來的內容，沒有被改動。</source>
        <translation>auth.json and config.toml still hold their original contents; nothing was changed.</translation>
    </message>
    <message>
        <source>已經從修改前的備份還原 %1，回到修改前的狀態。</source>
        <translation>Restored %1 from the backup made before the change, so everything is as it was.</translation>
    </message>
    <message>
        <source>
如果還要這麼做，請再操作一次。</source>
        <translation>
If you still want it, do it again.</translation>
    </message>
    <message>
        <source>⚠ 上一次%1沒有做完，而且沒辦法自動還原：%2。在處理好之前，不會從 Codex 的設定學任何 Key，也不會再改寫它們。</source>
        <translation>⚠ The last operation (%1) did not finish and could not be restored automatically: %2. Until this is sorted out, no keys are learnt from Codex&apos;s settings and they are not rewritten.</translation>
    </message>
    <message>
        <source>上一次%1沒有做完，Codex 的設定檔可能只改了一半（程式在寫入途中被中斷，或是失敗後沒能還原），而且沒辦法自動還原：
%2。

在處理好之前，工具不會從這兩個檔案學任何 Key，也不會再改寫它們。
請完全關閉 Codex 後按「重新整理」再試一次；如果還是不行，請自行檢查 auth.json 與 config.toml，確認沒問題後刪除這個紀錄檔：
%3</source>
        <translation>The last operation (%1) did not finish, so Codex&apos;s configuration files may be only half changed (the program was interrupted while writing, or could not restore them after a failure), and they could not be restored automatically:
%2.

Until this is sorted out, Tollvane learns no keys from these two files and does not rewrite them.
Quit Codex completely and click &quot;Refresh&quot; to try again; if that does not help, check auth.json and config.toml yourself and, once they are fine, delete this record file:
%3</translation>
    </message>
    <message>
        <source>已記住「%1」的 API Key</source>
        <translation>Remembered the API key of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>已記住目前的 OpenAI API Key</source>
        <translation>Remembered the current OpenAI API key</translation>
    </message>
    <message>
        <source>已記住「%1」目前的模型 %2</source>
        <translation>Remembered the current model of &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>沒辦法收編這個節點：
%1</source>
        <translation>Could not adopt this relay:
%1</translation>
    </message>
    <message>
        <source>已把 config.toml 裡的「%1」收編成節點</source>
        <translation>Adopted &quot;%1&quot; from config.toml as a relay</translation>
    </message>
    <message>
        <source>已加入節點「%1」。

到「帳號與節點」分頁按「編輯」可以改名稱、模型與用量查詢路徑。</source>
        <translation>Added relay &quot;%1&quot;.

On the &quot;Accounts &amp; relays&quot; tab, click &quot;Edit&quot; to change its name, model and usage path.</translation>
    </message>
    <message>
        <source>目前沒有存過任何 ChatGPT 帳號快照。

</source>
        <translation>No ChatGPT account snapshot has been saved yet.

</translation>
    </message>
    <message>
        <source>將會登出（刪除 auth.json，會先備份），然後你需要在 Codex App 裡重新登入。

要繼續嗎？</source>
        <translation>You will be signed out (auth.json is deleted after a backup), and then you need to sign in again in the Codex app.

Continue?</translation>
    </message>
    <message>
        <source>已登出，請在 Codex App 中重新登入 ChatGPT 帳號。</source>
        <translation>Signed out. Sign in to a ChatGPT account again in the Codex app.</translation>
    </message>
    <message>
        <source>（已用 Windows DPAPI 加密）</source>
        <translation> (encrypted with Windows DPAPI)</translation>
    </message>
    <message>
        <source>（未加密）</source>
        <translation> (not encrypted)</translation>
    </message>
    <message>
        <source>config.toml 設定了 %1：Codex 把登入資料放在系統的憑證儲存區，不會讀 auth.json，所以切換寫進 auth.json 的內容不會生效。

要同時把它改成 &quot;file&quot;，讓 Codex 改用 auth.json 嗎？
選「否」會取消這次切換，什麼都不會改。</source>
        <translation>config.toml sets %1: Codex keeps its sign-in in the system&apos;s credential store and does not read auth.json, so what the switch writes into auth.json would have no effect.

Also change it to &quot;file&quot; so that Codex uses auth.json?
Choosing &quot;No&quot; cancels this switch and changes nothing.</translation>
    </message>
    <message>
        <source>config.toml 設定了 %1，而這台電腦有系統的憑證儲存區：Codex 會把登入資料放在那裡，不會讀 auth.json，所以切換寫進 auth.json 的內容不會生效。

要同時把它改成 &quot;file&quot;，讓 Codex 改用 auth.json 嗎？
選「否」會取消這次切換，什麼都不會改。</source>
        <translation>config.toml sets %1, and this computer has a system credential store: Codex keeps its sign-in there and does not read auth.json, so what the switch writes into auth.json would have no effect.

Also change it to &quot;file&quot; so that Codex uses auth.json?
Choosing &quot;No&quot; cancels this switch and changes nothing.</translation>
    </message>
    <message>
        <source>已把 %1 改成 &quot;file&quot;（Codex 改從 auth.json 讀登入資料）</source>
        <translation>Changed %1 to &quot;file&quot; (Codex reads its sign-in from auth.json)</translation>
    </message>
    <message>
        <source>你的 config.toml 用內嵌或點號寫法設定 model_providers，工具沒辦法安全地修改它。
請改成 [model_providers.%1] 這種表頭寫法後再切換。</source>
        <translation>Your config.toml sets model_providers inline or with dotted keys, which Tollvane cannot change safely.
Rewrite it with a [model_providers.%1] table header, then switch again.</translation>
    </message>
    <message>
        <source>其他程式</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>%1 正被 %2 使用中，Windows 不讓工具寫入。

最常見的原因是 Codex 還開著。請完全關閉 Codex（右下角工作列圖示按右鍵 → Exit）後再切換一次。</source>
        <translation>%1 is in use by %2, and Windows does not let Tollvane write it.

The usual reason is that Codex is still open. Quit Codex completely (right-click its icon at the bottom right of the taskbar → Exit), then switch again.</translation>
    </message>
    <message>
        <source>請先完全關閉 Codex App（新版改名叫 ChatGPT）：
  1. 在 App 裡結束
  2. 檢查螢幕右下角工作列通知區域是否還有它的小圖示
  3. 若有，在圖示上按右鍵 → Exit</source>
        <translation>First quit the Codex app completely (now called ChatGPT):
  1. Quit it inside the app
  2. Check whether its small icon is still in the notification area at the bottom right of the taskbar
  3. If it is, right-click the icon → Exit</translation>
    </message>
    <message>
        <source>請先完全關閉 Codex：終端機裡執行中的 codex 與 Codex App 都要結束。</source>
        <translation>First quit Codex completely: both codex running in a terminal and the Codex app.</translation>
    </message>
    <message>
        <source>偵測到 Codex 還在執行中：
    %1

Codex 是在啟動時把 auth.json 讀進記憶體的，沒有完全關閉就切換，設定不會生效、還可能被執行中的程式覆蓋回去。

%2

關好後按「確定」繼續，或按「取消」返回。</source>
        <translation>Codex is still running:
    %1

Codex reads auth.json into memory when it starts. Switching while it is still running has no effect, and the running program may write its old settings back.

%2

Once it is closed, click &quot;OK&quot; to continue, or &quot;Cancel&quot; to go back.</translation>
    </message>
    <message>
        <source>已記住 ChatGPT 帳號 %1 最新的登入資料</source>
        <translation>Remembered the latest sign-in of ChatGPT account %1</translation>
    </message>
    <message>
        <source>已移除用不到的 [model_providers.%1]</source>
        <translation>Removed the unused [model_providers.%1]</translation>
    </message>
    <message>
        <source>

⚠ %1 沒能還原，Codex 可能停在切換一半。請關掉 Codex 後再切換一次。</source>
        <translation>

⚠ %1 could not be restored, so Codex may be left half switched. Quit Codex and switch again.</translation>
    </message>
    <message>
        <source>

已經還原成切換前的狀態，什麼都沒有改。</source>
        <translation>

Everything was restored to how it was before the switch; nothing changed.</translation>
    </message>
    <message>
        <source>

設定檔都沒有被改動。</source>
        <translation>

No configuration file was changed.</translation>
    </message>
    <message>
        <source>切換失敗：%1</source>
        <translation>Switch failed: %1</translation>
    </message>
    <message>
        <source>（已還原 %1）</source>
        <translation> (restored %1)</translation>
    </message>
    <message>
        <source>（⚠ %1 還原失敗）</source>
        <translation> (⚠ could not restore %1)</translation>
    </message>
    <message>
        <source>切換失敗：
%1</source>
        <translation>Switch failed:
%1</translation>
    </message>
    <message>
        <source>請貼上「%1」的 API Key（通常以 %2 開頭）：</source>
        <translation>Paste the API key for &quot;%1&quot; (it usually starts with %2):</translation>
    </message>
    <message>
        <source>Key 看起來是 OpenAI 官方的，已取消。</source>
        <translation>The key looks like an OpenAI API key; cancelled.</translation>
    </message>
    <message>
        <source>已儲存「%1」的 API Key：%2</source>
        <translation>Saved the API key for &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>本機路由的節點存不進設定檔：%1

路由還是轉送到原來的節點。</source>
        <translation>The local router&apos;s relay could not be saved to the configuration file: %1

The router still forwards to the previous relay.</translation>
    </message>
    <message>
        <source>本機路由轉送到「%1」，用新的設定，模型 %2。</source>
        <translation>The local router forwards to &quot;%1&quot; with its new settings, model %2.</translation>
    </message>
    <message>
        <source>本機路由改為轉送到「%1」，模型 %2。</source>
        <translation>The local router now forwards to &quot;%1&quot;, model %2.</translation>
    </message>
    <message>
        <source>呼叫節點 → 本機路由 → %1</source>
        <translation>Requests → local router → %1</translation>
    </message>
    <message>
        <source>

Codex 的設定檔沒有改動，下一個請求就會送到這個節點，不必重新啟動 Codex。</source>
        <translation>

Codex&apos;s configuration files were not changed: the next request goes to this relay, no Codex restart needed.</translation>
    </message>
    <message>
        <source>找不到這個節點，可能已被刪除。</source>
        <translation>This relay was not found; it may have been deleted.</translation>
    </message>
    <message>
        <source>套用「%1」的新設定</source>
        <translation>apply the new settings of &quot;%1&quot;</translation>
    </message>
    <message>
        <source>切換到「%1」</source>
        <translation>switch to &quot;%1&quot;</translation>
    </message>
    <message>
        <source>呼叫節點 → %1</source>
        <translation>Requests → %1</translation>
    </message>
    <message>
        <source>已把「%1」的新設定套用到 Codex，模型 %2 / %3。</source>
        <translation>Applied the new settings of &quot;%1&quot; to Codex, model %2 / %3.</translation>
    </message>
    <message>
        <source>已切換到「%1」，模型 %2 / %3。</source>
        <translation>Switched to &quot;%1&quot;, model %2 / %3.</translation>
    </message>
    <message>
        <source>本機路由要知道轉送到哪個節點：請先切換到一個節點，再開啟本機路由。</source>
        <translation>The local router needs to know which relay to forward to: switch to a relay first, then turn the local router on.</translation>
    </message>
    <message>
        <source>本機路由的設定存不進設定檔：%1</source>
        <translation>The local router&apos;s settings could not be saved to the configuration file: %1</translation>
    </message>
    <message>
        <source>開啟本機路由</source>
        <translation>turn the local router on</translation>
    </message>
    <message>
        <source>呼叫節點 → 本機路由 %1 → %2</source>
        <translation>Requests → local router %1 → %2</translation>
    </message>
    <message>
        <source>已開啟本機路由：Codex 連到 %1，由路由轉送到「%2」，模型 %3 / %4。之後切換節點不必再重新啟動 Codex。</source>
        <translation>Local router on: Codex connects to %1, and the router forwards to &quot;%2&quot;, model %3 / %4. Switching relays no longer needs a Codex restart.</translation>
    </message>
    <message>
        <source>本機路由沒有開啟，Codex 的設定沒有改動。</source>
        <translation>The local router is not on; Codex&apos;s settings were not changed.</translation>
    </message>
    <message>
        <source>設定檔沒有記下本機路由轉送到哪個節點：請直接切換到一個節點，本機路由就會關閉。</source>
        <translation>The configuration file does not say which relay the local router forwards to. Switch to a relay directly, and the local router turns off.</translation>
    </message>
    <message>
        <source>已移除 openai_base_url（不然 ChatGPT 登入還是會送到別的網址）</source>
        <translation>Removed openai_base_url (otherwise ChatGPT sign-in requests would still go to another address)</translation>
    </message>
    <message>
        <source>呼叫節點回到 OpenAI 官方。</source>
        <translation>Requests go to OpenAI again.</translation>
    </message>
    <message>
        <source>切換到 ChatGPT 帳號 %1</source>
        <translation>switch to ChatGPT account %1</translation>
    </message>
    <message>
        <source>登出</source>
        <translation>sign out</translation>
    </message>
    <message>
        <source>已切換到 ChatGPT 帳號 %1。</source>
        <translation>Switched to ChatGPT account %1.</translation>
    </message>
    <message>
        <source>auth.json 已經是 %1 的登入，保留 Codex 目前的 token</source>
        <translation>auth.json already holds the sign-in of %1; Codex&apos;s current token is kept</translation>
    </message>
    <message>
        <source>讀不出 %1 的登入快照。

快照是用 Windows 帳號綁定加密的，換過 Windows 使用者或重灌後就解不開。
請在 Codex App 中重新登入這個帳號，本工具會自動重新記住。</source>
        <translation>Cannot read the sign-in snapshot of %1.

Snapshots are encrypted for your Windows account and cannot be decrypted after a change of Windows user or a reinstall.
Sign in to this account again in the Codex app, and Tollvane will remember it again by itself.</translation>
    </message>
    <message>
        <source>請貼上你的 OpenAI 官方 API Key（%1，現在都是 %2 開頭）：

※ Qervo / BrisoltAPI 的 Key 不要填這裡，請按「取消」回去點那張節點卡片。</source>
        <translation>Paste your OpenAI API key (%1; such keys now start with %2):

※ Qervo / BrisoltAPI keys do not go here: click &quot;Cancel&quot; and click that relay&apos;s card instead.</translation>
    </message>
    <message>
        <source>這把 key 不是以 %1 開頭，可能貼錯了。
仍要使用嗎？</source>
        <translation>This key does not start with %1; it may be the wrong one.
Use it anyway?</translation>
    </message>
    <message>
        <source>Key 看起來不是 OpenAI 官方的，已取消。</source>
        <translation>The key does not look like an OpenAI API key; cancelled.</translation>
    </message>
    <message>
        <source>已儲存 OpenAI API Key：%1</source>
        <translation>Saved the OpenAI API key: %1</translation>
    </message>
    <message>
        <source>切換到 OpenAI 官方 API</source>
        <translation>switch to the OpenAI API</translation>
    </message>
    <message>
        <source>已移除 openai_base_url（不然 OpenAI 的 Key 會被送去那個網址）</source>
        <translation>Removed openai_base_url (otherwise the OpenAI key would be sent to that address)</translation>
    </message>
    <message>
        <source>呼叫節點 → OpenAI 官方 (%1)</source>
        <translation>Requests → OpenAI (%1)</translation>
    </message>
    <message>
        <source>已切換到原生 OpenAI API，模型 %1。</source>
        <translation>Switched to the OpenAI API, model %1.</translation>
    </message>
    <message>
        <source>自動啟用省額度設定</source>
        <translation>turn the quota saver on automatically</translation>
    </message>
    <message>
        <source>啟用省額度設定</source>
        <translation>turn the quota saver on</translation>
    </message>
    <message>
        <source>關閉省額度設定</source>
        <translation>turn the quota saver off</translation>
    </message>
    <message>
        <source>還沒選好 .codex 資料夾。</source>
        <translation>No .codex folder chosen yet.</translation>
    </message>
    <message>
        <source>未提供 API Key，取消切換。</source>
        <translation>No API key given; switch cancelled.</translation>
    </message>
    <message>
        <source>

請重新啟動 Codex App 讓設定生效。</source>
        <translation>

Restart the Codex app for the settings to take effect.</translation>
    </message>
    <message>
        <source>本機路由：轉送到「%1」</source>
        <translation>Local router: forwarding to &quot;%1&quot;</translation>
    </message>
    <message>
        <source>本機路由：執行中，還沒選定節點</source>
        <translation>Local router: running, no relay chosen yet</translation>
    </message>
    <message>
        <source>本機路由：沒有在執行，Codex 的請求沒人接收</source>
        <translation>Local router: not running, nothing receives Codex&apos;s requests</translation>
    </message>
    <message>
        <source>本機路由：未開啟</source>
        <translation>Local router: off</translation>
    </message>
    <message>
        <source>本機路由：沒有在執行</source>
        <translation>Local router: not running</translation>
    </message>
    <message>
        <source>本機路由：執行中（Codex 沒有經過路由）</source>
        <translation>Local router: running (Codex does not go through it)</translation>
    </message>
    <message>
        <source>本機路由：執行中</source>
        <translation>Local router: running</translation>
    </message>
    <message>
        <source>ChatGPT：%1</source>
        <translation>ChatGPT: %1</translation>
    </message>
    <message>
        <source>開啟視窗</source>
        <translation>Open window</translation>
    </message>
    <message>
        <source>結束</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>這個桌面沒有系統匣，關閉視窗就會結束程式。</source>
        <translation>This desktop has no system tray, so closing the window quits the program.</translation>
    </message>
    <message>
        <source>開啟後按視窗的關閉鈕只會把視窗收起來；要結束程式，請在系統匣圖示的選單按「結束」。</source>
        <translation>When this is on, the window&apos;s close button only hides the window; to quit, choose &quot;Quit&quot; in the tray icon&apos;s menu.</translation>
    </message>
    <message>
        <source>%1（已刪除，路由會略過）</source>
        <translation>%1 (deleted; the router skips it)</translation>
    </message>
    <message>
        <source>第一個是路由轉送的節點。它連不上、%1 秒內沒有回應、回 408／429／5xx、Key 被拒，或串流一開始就是錯誤時，同一個要求改送下一個；連續失敗 %2 次的節點暫停 %3 秒後再試一次。</source>
        <translation>The router forwards to the first relay. When it cannot be reached, gives no answer within %1 s, answers 408/429/5xx, refuses the key or starts its stream with an error, the same request goes to the next one; a relay that fails %2 times in a row is paused for %3 s, then tried again.</translation>
    </message>
    <message>
        <source>備援佇列存不進設定檔：%1</source>
        <translation>The failover queue could not be saved to the configuration file: %1</translation>
    </message>
    <message>
        <source>本機路由的備援佇列：%1</source>
        <translation>Local router failover queue: %1</translation>
    </message>
    <message>
        <source>找不到 %1 的登入快照，可能已被移除。</source>
        <translation>No sign-in snapshot of %1 was found; it may have been removed.</translation>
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
    <name>tollvane::RouterQueuePanel</name>
    <message>
        <source>備援佇列</source>
        <translation>Failover queue</translation>
    </message>
    <message>
        <source>加入佇列</source>
        <translation>Add to queue</translation>
    </message>
    <message>
        <source>各節點狀況</source>
        <translation>Relay health</translation>
    </message>
    <message>
        <source>節點</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>狀態</source>
        <translation>State</translation>
    </message>
    <message>
        <source>次數</source>
        <translation>Requests</translation>
    </message>
    <message>
        <source>回應</source>
        <translation>Response</translation>
    </message>
    <message>
        <source>最後錯誤</source>
        <translation>Last error</translation>
    </message>
    <message>
        <source>路由執行後，這裡會列出每個節點的要求次數、成功與失敗。</source>
        <translation>Once the router runs, each relay&apos;s requests, successes and failures are listed here.</translation>
    </message>
    <message>
        <source>佇列是空的：請加入要轉送的節點。</source>
        <translation>The queue is empty: add a relay to forward to.</translation>
    </message>
    <message>
        <source>%1. %2（優先）</source>
        <translation>%1. %2 (first)</translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation>%1. %2</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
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
    <message>
        <source>系統匣</source>
        <translation>System tray</translation>
    </message>
    <message>
        <source>關閉視窗時縮到系統匣，不結束程式</source>
        <translation>Closing the window keeps the program running in the tray</translation>
    </message>
    <message>
        <source>關閉視窗時縮到系統匣：開啟</source>
        <translation>Close to the system tray: on</translation>
    </message>
    <message>
        <source>關閉視窗時縮到系統匣：關閉</source>
        <translation>Close to the system tray: off</translation>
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
    <name>tollvane::TrayIcon</name>
    <message>
        <source>視窗收到系統匣了，程式還在執行。按這個圖示可以再打開視窗。</source>
        <translation>The window is in the system tray and the program is still running. Click this icon to open the window again.</translation>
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
<context>
    <name>util</name>
    <message>
        <source>（第 %1 行第 %2 欄）</source>
        <translation> (line %1, column %2)</translation>
    </message>
</context>
</TS>
