<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TUlkHomePage</name>
    <message>
        <source>Welcome to the Corvane Kivrel Wizard</source>
        <translation>Corvane Kivrel ウィザードへようこそ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名前</translation>
    </message>
    <message>
        <source>Please select a task</source>
        <translation>タスクを選択してください</translation>
    </message>
    <message>
        <source>Updating task list...</source>
        <translation>タスク一覧を更新しています...</translation>
    </message>
    <message>
        <source>This tool will help you configure your Corvane software. Please select a task from the list below and click the button labeled &apos;Next&apos; to begin.</source>
        <translation>このツールは Corvane ソフトウェアの設定を支援します。下の一覧からタスクを選択し、「次へ」と表示されたボタンをクリックして開始してください。</translation>
    </message>
</context>
</TS>
