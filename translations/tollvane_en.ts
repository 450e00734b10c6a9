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
</TS>
