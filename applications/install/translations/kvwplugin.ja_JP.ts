<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>CategoryPaths</name>
    <message>
        <source>Administrative Tasks</source>
        <translation>管理タスク</translation>
    </message>
</context>
<context>
    <name>TUlkPluginManager</name>
    <message>
        <source>Finding tasks...</source>
        <translation>タスクを検索しています...</translation>
    </message>
</context>
<context>
    <name>TUlkPluginWidget</name>
    <message>
        <source>Welcome to the Kivrel Wizard</source>
        <translation>Kivrel ウィザードへようこそ</translation>
    </message>
</context>
</TS>
